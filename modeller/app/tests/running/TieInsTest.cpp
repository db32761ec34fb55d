// Tie-ins entered in a model window (Tools, "Enter Point") with a converted
// scan loaded: the scan near the point becomes the tie-in's scan, kept when
// its range at the point agrees and dropped when it does not.
#include "RunningProgram.h"

#include <modeller/annotations/Annotation.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/dialogs/PointEntryPopUps.h>
#include <modeller/shell/GlobalVariables.h>

#include <QLineEdit>

namespace {

using namespace running;

class TieIns : public RunningProgram {};

// Enters a tie-in through the Tools entry, answering its dialog once (the
// entry asks again only for a label in use, and each label here is new).
void enterTieIn(PyxInterface* window, const std::string& label, const Vector& at)
{
    QTimer::singleShot(0, [=] {
        EnterPointDlg* dialog = enterPointDialog();
        if (dialog == nullptr || !dialog->isVisible())
            return;
        dialog->labelLineEdit->setText(QString::fromStdString(label));
        dialog->xBox->setText(QString::number(at.x, 'f', 6));
        dialog->yBox->setText(QString::number(at.y, 'f', 6));
        dialog->zBox->setText(QString::number(at.z, 'f', 6));
        dialog->accept();
    });
    action(window, "toolsMeasure2Action")->trigger();
}

const Annotation* tieInNamed(AnnotationStore* store, const std::string& label)
{
    for (Annotation* a = store->firstAnnotation(); a != nullptr; a = store->nextAnnotation())
        if (a->label == label)
            return a;
    return nullptr;
}

TEST_F(TieIns, ALoadedScanNearATieInIsKeptWhereItSeesThePointAndDroppedWhereItDoesNot)
{
    std::vector<std::pair<std::string, bool>> onWall, offWall;
    std::string fileText;
    // "Load the Scan?" of a one-scan model answered No: the model opens in a
    // model window.
    messageAnswerer = [](const std::string& text, int) { return text == "Load the Scan?" ? 0 : 1; };
    run([&](PyxInterface* window) {
        ASSERT_TRUE(QDir().mkpath(temp.path() + "/site"));
        ASSERT_TRUE(writeSphereWallScan(temp.path().toStdString() + "/site/s1.wzc"));
        const std::string path = file("site.sat");
        ASSERT_TRUE(saveOneScanModel(path, "site\\s1.wzc"));
        currentOptions()->addSearchPath(temp.path().toStdString() + "/site");
        auto* model = dynamic_cast<threeDrawMulti_c*>(openModel(window, path));
        ASSERT_NE(model, nullptr);
        ImageNode* scan = firstScanNode(model);
        ASSERT_NE(scan, nullptr);
        // On the wall, 5 m from the scanner; then 1 m in front of it, where
        // the scan sees the wall behind. The scan is checked as it loads.
        enterTieIn(window, "OnWall", sphereScanPoint(180.5, 90.5));
        enterTieIn(window, "OffWall", sphereScanPoint(180.5, 90.5, sphereScanRadius - 1.0));
        AnnotationStore* store = model->getAnnotationStore();
        ASSERT_EQ(store->count(), 2u);
        threeDrawClass_c::loadScansOfNode(model, "s1.wzc");
        ASSERT_TRUE(waitFor([&] { return scan->isImageLoaded(); }));
        for (auto [label, parents] : {std::pair{"OnWall", &onWall}, std::pair{"OffWall", &offWall}}) {
            const Annotation* tieIn = tieInNamed(store, label);
            ASSERT_NE(tieIn, nullptr) << label;
            for (const AnnotationParent& parent : tieIn->parents())
                parents->emplace_back(parent.scanName, parent.verified);
        }
        fileText = store->fileText();
    });
    using Parents = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(onWall, (Parents{{"s1.wzc", true}}));
    EXPECT_EQ(offWall, Parents{});
    EXPECT_NE(fileText.find("LoadedScansCount,1\nLoadedScan,s1.wzc\n"), std::string::npos) << fileText;
}

}  // namespace
