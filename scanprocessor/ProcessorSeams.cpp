#include "ProcessorSeams.h"

#include "GuiThreadCall.h"
#include "ImageGenerators.h"
#include "ProcessorLog.h"
#include "ScanProcesserAction.h"
#include "ScanProcesserWidget.h"

#include "scan/images/XYZim.h"
#include "scan/masks/ImageMask.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/targets/CompBrowserEntry.h"
#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <QMessageBox>

#include <atomic>

namespace {

std::atomic<bool> batchRules = false;

void simpleScanLogLine(const std::string& line) { processorlog::logLine(line.c_str()); }

// Browser entries trace for the components browser's debugging; this
// program has no such browser, so the lines have no reader.
void dropBrowserTrace(const std::string&) {}

int maskMessage(const char* text, int kind) { return processorlog::logLine(text ? text : "", kind); }

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The questions a batch has answered before it started.
bool answeredByTheBatch(const std::string& text)
{
    return startsWith(text, scanStatusText(ScanFileExists)) || startsWith(text, "OK to update Targets in WZC file?");
}

}  // namespace

void setBatchQuestionRules(bool on) { batchRules = on; }
bool batchQuestionRules() { return batchRules; }

int processorMessage(const char* raw, int kind)
{
    const std::string text = raw ? raw : "";
    ScanProcesserWidget* window = mainProcessorWindow();
    const bool question = kind == ScanMessageQuestionYesNo || kind == ScanMessageQuestionThreeWay;
    if (!question) {
        // A notice needs no answer: it goes to the status line and the run
        // log rather than stopping the work (a batch of raw scans would
        // otherwise wait on a box for each).
        if (window)
            processorlog::setProcessingStatus(text);
        else
            processorlog::logLine(text.c_str());
        return 1;
    }
    if (!window || (batchRules && answeredByTheBatch(text))) {
        processorlog::logLine((text + " -> Yes (answered by the batch run)").c_str());
        return 1;
    }
    processorlog::logLine(text.c_str());
    // Asked on the GUI thread whichever thread asks; the lines stay the
    // asking work's own.
    int answer = QMessageBox::No;
    runOnGuiThread([&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Pyx Ferrowin"), QString::fromLocal8Bit(text.c_str()),
                        QMessageBox::Yes | QMessageBox::No, window);
        if (kind == ScanMessageQuestionThreeWay)
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        answer = box.exec();
    });
    processorlog::logLine(answer == QMessageBox::Yes ? "-> Yes" : "-> No");
    return answer == QMessageBox::Yes ? 1 : 0;
}

void installProcessorSeams()
{
    scanHooks.message = processorMessage;
    // The point grids' failure texts and questions, as the scan library's.
    setPointGridMessageHook(processorMessage);
    processorlog::installProcessorHooks();
    installImageGenerators();
    ImageMask::setMessageHook(maskMessage);
    SimpleScanXLCore::setLogLineHook(simpleScanLogLine);
    compBrowserHooks().trace = dropBrowserTrace;
}

const std::vector<std::pair<std::string, std::string>>& optionalProcessorSeams()
{
    // A scan's targets are browser entries, but this program has no
    // components browser: no entry gets a row, so the row, menu and view
    // steps are never reached. Only the trace is called (by every entry
    // made), and it is filled.
    static const std::string progressEnd =
        "the status line and progress bar are reset by the next status or progress start; a finished "
        "library step needs no call of its own";
    static const std::vector<std::pair<std::string, std::string>> optional = [] {
        std::vector<std::pair<std::string, std::string>> list = {
            {"scanHooks.progressEnd", progressEnd},
            {"CartImage::setProgressEnd", progressEnd},
            {"setKdProgressEnd", progressEnd},
        };
        for (const SeamMember& member : compBrowserHooks().members())
            if (member.name != "trace")
                list.push_back({"compBrowserHooks." + member.name,
                                "this program has no components browser: a scan's targets get no rows, so no row, "
                                "menu or view step of theirs is reached"});
        return list;
    }();
    return optional;
}
