/*
 * Drives the orthophoto options dialog with simulated clicks and key strokes and checks its
 * fields, its messages and the files a run writes. The fixture replaces the message box, the
 * window services and the plane pick before it opens the dialog, and puts the services back after
 * deleting it. A typical test picks the plane held in outline, types a pixel size and presses the
 * OK button, after which the texts of the messages raised are found in boxes(). The runs get no
 * scan images, so they exercise the dialog, the file names and the writing of files rather than
 * the picture.
 */
#include "PlanViewPopUp.h"

#include <MainWindowServices.h>
#include <MessageBox.h>

#include "core/ByteText.h"
#include "core/NativePath.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

QApplication* application()
{
    // QApplication refers to argc and argv for as long as it lives, so they are static instead of
    // local.
    static int argc = 1;
    static char name[] = "orthophoto_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        return new QApplication(argc, argv);
    // Qt allows one application object per process, so an instance made elsewhere in the test
    // program is used again. The cast gives null if that instance is a plain QCoreApplication.
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

std::vector<std::string>& boxes()
{
    static std::vector<std::string> list;
    return list;
}
int boxAnswer = 1;
// The text is stored first, then the comma expression yields boxAnswer. A test that wants another
// answer must therefore set boxAnswer before the click that raises the question; the overwrite
// test uses 0 for no.
int recordBox(const char* text, int) { return boxes().push_back(text), boxAnswer; }

// A picked plane x = 0 whose outline is width wide and height high.
std::vector<Vector> outline;

// The services and the message box entry are global, so whatever SetUp replaces has to be undone
// in TearDown or it would reach the tests that follow.
class OrthophotoDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        boxes().clear();
        boxAnswer = 1;
        setMessageBoxEntry(recordBox);
        savedWindow = planViewWindowServices();
        savedPick = planViewPickServices();
        planViewWindowServices().hasActiveWindow = [] { return true; };
        planViewWindowServices().listScanImages = [](auto&, auto&, auto&) { return 0; };
        planViewWindowServices().showResult = [](const std::string&) { return true; };
        // The lambda reads outline when the button is clicked, not here, so a test may assign
        // another outline after SetUp as long as it does so before pick().
        planViewPickServices().pickPlane = [](PlanViewParameters& p) {
            p.planeNormal = FloatVector(1, 0, 0);
            p.planeDistance = 0;
            p.planeOutline.clear();
            for (const Vector& v : outline)
                p.planeOutline.emplace_back(v, 0);
            return true;
        };
        planViewPickServices().clearHighlights = [] {};
        outline = {Vector(0, 0, 0), Vector(0, 12.5, 0), Vector(0, 12.5, 8), Vector(0, 0, 8)};
        planViewPromptBox(false);
        dialog = planViewPopUp();
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        // The dialog is deleted while the replaced services are still in place. Deleting null does
        // nothing, which matters because TearDown also runs when the assertion in SetUp has
        // failed.
        delete planViewPopUp();
        planViewWindowServices() = savedWindow;
        planViewPickServices() = savedPick;
        setMessageBoxEntry(nullptr);
    }

    void pick() { QTest::mouseClick(dialog->thinButtonSelectPlane, Qt::LeftButton); }
    // Selecting the old text first makes the typed keys replace it instead of adding to it. The
    // field is disabled until a plane is picked, so pick() has to come first.
    void setGrid(const char* text)
    {
        dialog->planViewGridSizeField->selectAll();
        QTest::keyClicks(dialog->planViewGridSizeField, text);
    }

    PlanViewPopUp* dialog = nullptr;
    PlanViewWindowServices savedWindow;
    PlanViewPickServices savedPick;
};

}  // namespace

TEST_F(OrthophotoDialog, TheFirstShowingOffersTheDefaultsAndWaitsForAPlane)
{
    EXPECT_EQ(dialog->objectName(), "PlanViewPopUp");
    EXPECT_EQ(dialog->windowTitle(), "Orthophoto Options");
    EXPECT_EQ(dialog->size(), QSize(265, 540));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->planViewDepthForwardField->text(), "1");
    EXPECT_EQ(dialog->planViewDepthBackwardField->text(), "1");
    EXPECT_EQ(dialog->planViewGridSizeField->text(), "0.01");
    EXPECT_EQ(dialog->planViewPNGFilename->text(), ".png");
    EXPECT_EQ(dialog->imageSizeLabel->text(), "No plane selected");
    EXPECT_EQ(dialog->missingPixelCount->value(), 3);
    EXPECT_EQ(dialog->missingPixelCount->maximum(), 9);
    EXPECT_EQ(dialog->thinButtonOk->text(), "Generate Image");
    EXPECT_FALSE(dialog->thinButtonOk->isEnabled());
    EXPECT_FALSE(dialog->planViewGridSizeField->isEnabled());
    EXPECT_TRUE(dialog->thinButtonSelectPlane->isEnabled());
    EXPECT_TRUE(dialog->thinButtonCancel->isEnabled());
    EXPECT_TRUE(dialog->checkEnlargePixels->isChecked());
    // Tab order.
    const std::vector<QWidget*> order = {dialog->planViewDepthForwardField, dialog->planViewDepthBackwardField,
                                         dialog->planViewGridSizeField, dialog->thinButtonSelectPlane,
                                         dialog->checkPreview, dialog->thinButtonOk,
                                         dialog->thinButtonCancel};
    // The focus chain also holds widgets that are no Tab stops, such as labels, so the inner loop
    // skips them before comparing. It looks at the focus policy and not at the enabled state,
    // which is why the pixel size field can be checked while it is still disabled.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next != nullptr && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
}

TEST_F(OrthophotoDialog, APickedPlaneShowsItsSizeAndATooLargeOneIsRefused)
{
    pick();
    EXPECT_TRUE(dialog->thinButtonOk->isEnabled());
    EXPECT_TRUE(dialog->planViewGridSizeField->isEnabled());
    EXPECT_TRUE(dialog->checkAdjustIntensity->isChecked());
    EXPECT_FALSE(dialog->checkUsePartials->isEnabled());
    // With the default pixel size of 0.01 the outline gives 12.5 / 0.01 = 1250 columns and 8 /
    // 0.01 = 800 rows.
    EXPECT_EQ(dialog->imageSizeLabel->text(), "1250x800");
    // The sizes expected below come from 1999 whole pixels a metre: 12.5 * 1999 = 24987.5 is cut
    // to 24987, and 8 * 1999 = 15992.
    setGrid("0.0005");
    // 1 / 0.0005 in single precision falls just short of 2000 pixels a metre.
    EXPECT_EQ(dialog->imageSizeLabel->text(), "24987x15992");
    QTest::mouseClick(dialog->thinButtonOk, Qt::LeftButton);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Image size is too large, try increasing pixel dimension."});
    // The refusal also changes the field, from 0.0005 to 0.005, and leaves the dialog open for
    // another try.
    EXPECT_EQ(dialog->planViewGridSizeField->text(), "0.005");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(OrthophotoDialog, AZeroPixelDimensionIsRefusedBeforeARun)
{
    pick();
    setGrid("0");
    EXPECT_EQ(dialog->imageSizeLabel->text(), "Zero grid size");
    QTest::mouseClick(dialog->thinButtonOk, Qt::LeftButton);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Invalid/missing parameter for image, please try again."});
    EXPECT_FALSE(dialog->generator);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(OrthophotoDialog, FileNamesGetTheirExtensionAndLoseBlanksAndBraces)
{
    // The blank and the brace after it each become an underscore, hence the two in a row. A name
    // that already has .png inside it gets no second one, even when it does not end that way.
    const std::pair<const char*, const char*> cases[] = {
        {"my wall {copy}", "my_wall__copy_.png"}, {"wall.png.bak", "wall.png.bak"}, {"wall", "wall.png"}};
    for (auto [typed, stored] : cases) {
        dialog->planViewPNGFilename->setText(typed);
        PlanViewParameters p;
        dialog->readParameters(p);
        EXPECT_EQ(p.imageFileName, stored);
    }
}

TEST_F(OrthophotoDialog, LoadedImagesPartialsAndShrinkingExcludeEachOther)
{
    pick();
    dialog->checkUseLoaded->setChecked(true);
    EXPECT_TRUE(dialog->checkUsePartials->isEnabled());
    // Shrinking is ticked first, so that ticking the partials has something to clear. The
    // parameters follow the boxes at once, without a call of readParameters.
    dialog->checkShrinkPlane->setChecked(true);
    dialog->checkUsePartials->setChecked(true);
    EXPECT_FALSE(dialog->checkShrinkPlane->isChecked());
    EXPECT_FALSE(dialog->checkShrinkPlane->isEnabled());
    EXPECT_TRUE(dialog->parameters.useSelectedPartials);
    dialog->checkUseLoaded->setChecked(false);
    EXPECT_FALSE(dialog->checkUsePartials->isChecked());
    EXPECT_FALSE(dialog->checkUsePartials->isEnabled());
    EXPECT_TRUE(dialog->checkShrinkPlane->isEnabled());
    EXPECT_FALSE(dialog->parameters.useLoadedImages);
}

TEST_F(OrthophotoDialog, ARunWritesTheImageAndAnsweringNoKeepsTheDialogOpen)
{
    QTemporaryDir dir;
    // The run's log goes to the working directory.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString png = QDir(dir.path()).filePath("wall.png");
    // One metre square at 0.1 a pixel keeps the run down to about 10 by 10 pixels.
    outline = {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 1, 1), Vector(0, 0, 1)};
    pick();
    setGrid("0.1");
    dialog->planViewPNGFilename->setText(png);
    QTest::mouseClick(dialog->thinButtonOk, Qt::LeftButton);
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("wall.zBuffer")));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());

    // Again: the file exists, the answer is no.
    planViewPromptBox(false);
    pick();
    setGrid("0.1");
    dialog->planViewPNGFilename->setText(png);
    // The first run raised no message, so the single text expected below belongs to this second
    // click.
    boxAnswer = 0;
    QTest::mouseClick(dialog->thinButtonOk, Qt::LeftButton);
    EXPECT_EQ(boxes(), std::vector<std::string>{"A file with this name already exists.\nDo you wish to overwrite it?"});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());
    // The last values are offered again, the plane is to be picked again.
    planViewPromptBox(true);
    EXPECT_EQ(dialog->planViewGridSizeField->text(), "0.1");
    EXPECT_TRUE(dialog->parameters.planeOutline.empty());
    EXPECT_FALSE(dialog->thinButtonOk->isEnabled());
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("orthophotoData.log")));
    // The directory is left before dir goes out of scope, because Windows cannot remove a
    // directory that is still the current one.
    QDir::setCurrent(previous);
}

namespace {
QStringList chooserAnswer;
QStringList answerChooser(FileDialogRequest&) { return chooserAnswer; }
}  // namespace

// The image is written under the name the user chose, whatever its bytes:
// a UTF-8 "é" taken as Latin-1 became the byte 0xE9 alone, another file.
TEST_F(OrthophotoDialog, TheImageIsWrittenUnderTheChosenNamesBytes)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    // The file button now gets chooserAnswer at once instead of waiting for a user; the former
    // entry is put back as soon as both clicks are done.
    const FileDialogEntry savedChooser = setFileDialogEntry(answerChooser);
    chooserAnswer = {dir.path() + QString::fromUtf8("/wall\xC3\xA9")};
    outline = {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 1, 1), Vector(0, 0, 1)};
    pick();
    setGrid("0.1");
    QTest::mouseClick(dialog->selectFileBtn, Qt::LeftButton);
    QTest::mouseClick(dialog->thinButtonOk, Qt::LeftButton);
    setFileDialogEntry(savedChooser);
    EXPECT_TRUE(boxes().empty());
    // The chosen name had no extension, so both files also show that .png and .zBuffer are put
    // after the unchanged bytes of the name.
    EXPECT_TRUE(fileExists(folder + "/wall\xC3\xA9.png"));
    EXPECT_TRUE(fileExists(folder + "/wall\xC3\xA9.zBuffer"));
    EXPECT_FALSE(pathExists(folder + "/wall\xE9.png"));
    QDir::setCurrent(previous);

    // A name that is not UTF-8 reads back from the field as it was shown.
    PlanViewParameters p;
    dialog->planViewPNGFilename->setText(byteTextToQString("/plans/caf\xE9.png"));
    dialog->readParameters(p);
    EXPECT_EQ(p.imageFileName, "/plans/caf\xE9.png");
}
