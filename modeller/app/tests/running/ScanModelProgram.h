#pragma once
// The running program with a model of one viewpoint and one scan open in
// the Registration task, the scan on the search path and not yet loaded.

#include "ContextMenus.h"

#include <modeller/model/ImageNode.h>
#include <modeller/shell/GlobalVariables.h>
#include <modeller/shell/MainWindowWidgets.h>
#include <modeller/shell/ProcessFlags.h>
#include <modeller/view2d/TwoDrawClass.h>

#include "scan/targets/TargetPos.h"

#include <QDir>

#include <string>

namespace running {

// The sphere-wall scan with one target, "T1", on the wall in front of the
// scanner at pixel (200, 80).
inline bool writeScanWithTarget(const std::string& path)
{
    const Vector at = sphereScanPoint(200, 80);
    TargetPos target("T1", FloatVector(float(at.x), float(at.y), float(at.z)), FloatVector(0.0f, 1.0f, 0.0f), 1);
    target.x = 200;
    target.y = 80;
    return writeSphereWallScan(path, {target});
}

// "Load the Scan?" of a one-scan model is answered No, so that the model
// opens in a model window; everything else as the fixture answers.
inline int answerKeepingTheModel(const char* text, int kind)
{
    if (text != nullptr && std::string(text) == "Load the Scan?") {
        messages.emplace_back(text);
        return 0;
    }
    return answerMessage(text, kind);
}

class ScanModelProgram : public RunningProgram {
protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        setMessageBoxEntry(answerKeepingTheModel);
    }
    // The model opened in the Registration task with its scan on the search
    // path; the scan node, or null.
    ImageNode* openScanModel(PyxInterface* window)
    {
        if (!QDir().mkpath(temp.path() + "/site"))
            return nullptr;
        if (!writeScanWithTarget(temp.path().toStdString() + "/site/s1.wzc"))
            return nullptr;
        const std::string model = file("site.sat");
        if (!saveOneScanModel(model, "site\\s1.wzc"))
            return nullptr;
        currentOptions()->addSearchPath(temp.path().toStdString() + "/site");
        window->registrationTask();
        return firstScanNode(openModel(window, model));
    }
    // The loaded scan shown in a 2D window (the options' other choice than
    // the bubble viewer): the window's drawing area once shown, or null.
    static QWidget* scanIn2DWindow(PyxInterface* window, ImageNode* scan)
    {
        const unsigned char bubbles = useBubbleViewForScans;
        useBubbleViewForScans = 0;
        rowMenu(window, scan, "&View Scan in 2D Image Window");
        useBubbleViewForScans = bubbles;
        if (!waitFor([&] { return scan->getTwoDWindow() != nullptr; }))
            return nullptr;
        QWidget* area = scan->getTwoDWindow()->drawingArea;
        return area != nullptr && waitFor([&] { return area->isVisible(); }) ? area : nullptr;
    }
};

}  // namespace running
