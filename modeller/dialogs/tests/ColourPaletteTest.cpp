// The object colour palette and the custom colour editor: nearest palette
// colours, clamping with status lines, clicks by view position, the editor's
// whole percentages, and the views' pixels with the dashed highlight.

#include "ColourEditor.h"
#include "ColourPalette.h"
#include "EntityPromptBoxes.h"
#include "PlacementFixtures.h"

#include "modeller/shell/MainWindowWidgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// The handler sits in a function-local static and comes back by reference, so a test can assign a
// new lambda at any time while answerPrompt stays installed as the one answerer.
std::function<int(QDialog&)>& onPrompt()
{
    static std::function<int(QDialog&)> f;
    return f;
}

// With no handler set, a prompt is rejected at once. paletteDialog() relies on this to get the
// dialog set up without user input.
int answerPrompt(QDialog& dialog) { return onPrompt() ? onPrompt()(dialog) : QDialog::Rejected; }

class ColourDialogs : public ::testing::Test {
public:
    void SetUp() override
    {
        // The application has to come first, since Qt allows no widget, and so no status
        // QTextEdit, before a QApplication exists.
        dialogsTestApplication();
        previous = setPromptAnswerer(answerPrompt);
        status = std::make_unique<QTextEdit>();
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
    }
    void TearDown() override
    {
        // Handlers capture locals of the test body by reference, so the static must be emptied
        // before the next test could call one whose locals are gone.
        onPrompt() = nullptr;
        setPromptAnswerer(previous);
        // The status widget is registered as a raw pointer and is destroyed with the fixture, so
        // the registration is cleared first.
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
    }
    QString statusText() const { return status->toPlainText(); }
    PromptAnswerer previous = nullptr;
    std::unique_ptr<QTextEdit> status;
};

// The dialog of each prompt is the one of the run.
ColourPalettePopUp& paletteDialog()
{
    // The record lives only for this call. Call this before setting onPrompt(), or the handler
    // also runs for this preparatory prompt and, for instance, raises a call counter.
    ObjectColourRecord record{"start", 0.5f, 0.5f, 0.5f};
    colourPalettePromptBox(&record);
    return *colourPaletteDialog();
}

// A press and a double click as the view receives them.
void doubleClick(QWidget* view, const QPoint& at)
{
    const QPointF local(at), global(view->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers synchronously, so the selection and any editor prompt are finished when
    // the helper returns. No release event is sent between the two presses.
    QApplication::sendEvent(view, &press);
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &twice);
}

// Clicking the real button runs the dialog's own OK handling before its result is read. Returning
// QDialog::Accepted directly would bypass that.
int pressOk(QDialog& d)
{
    QTest::mouseClick(d.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    return d.result();
}

}  // namespace

TEST_F(ColourDialogs, TheNearestPaletteColourIsChosenWithStandardColoursFirst)
{
    // An index is row * 10 + column counted from zero, so row 7 F is 6 * 10 + 5 = 65. For the
    // grey, 0.5 is 127.5 of 255 and the 130 entry lies 2.5 away in each component.
    struct Case {
        float r, g, b;
        int index;
    } cases[] = {
        {0.5f, 0.5f, 0.5f, 65},  // row 7 F (130), not the equal custom entry
        {0, 0, 0, 69},           // row 7 J
        {1, 1, 1, 63},           // row 7 D
        {1, 0, 0, 0},            // row 1 A, the first of two equal reds
        {0, 0.5f, 1, 35},        // row 4 F (0, 127, 255)
    };
    for (const Case& c : cases) {
        ObjectColourRecord record{"Pipe-1", c.r, c.g, c.b};
        onPrompt() = pressOk;
        ASSERT_EQ(colourPalettePromptBox(&record), 0);
        ColourPalettePopUp* d = colourPaletteDialog();
        EXPECT_EQ(d->paletteIndex, c.index) << c.r << " " << c.g << " " << c.b;
        // OK at once hands back the palette colour, not the object's own.
        EXPECT_FLOAT_EQ(record.red, d->currentRGB[0]);
        EXPECT_FLOAT_EQ(record.blue, d->currentRGB[2]);
        EXPECT_EQ(d->windowTitle(), "Object Colour (Pipe-1)");
    }
    ObjectColourRecord grey{"g", 0.5f, 0.5f, 0.5f};
    colourPalettePromptBox(&grey);
    // Accepting unchanged still moves the colour: 0.5 went in and 130 / 255, about 0.51, comes
    // out. The handler is still pressOk from the loop.
    EXPECT_FLOAT_EQ(grey.red, 130.0f / 255.0f);
}

TEST_F(ColourDialogs, AColourOutsideTheCubeIsReportedAndTakenAsGrey)
{
    // Only red leaves the range 0 to 1, yet all three components are replaced by 0.5, which leads
    // to the same entry 65 as a real mid grey.
    ObjectColourRecord record{"x", 1.2f, 0.5f, 0.5f};
    onPrompt() = pressOk;
    ASSERT_EQ(colourPalettePromptBox(&record), 0);
    EXPECT_TRUE(statusText().contains("INVALID colour = 1.200000 0.500000 0.500000 (resetting to 0.5 0.5 0.5)"))
        << statusText().toStdString();
    EXPECT_EQ(colourPaletteDialog()->paletteIndex, 65);
    // Asked directly, the search refuses and changes nothing.
    EXPECT_EQ(colourPaletteDialog()->setColour(3.0f, 3.0f, 3.0f), 1);
    EXPECT_EQ(colourPaletteDialog()->paletteIndex, 65);
}

TEST_F(ColourDialogs, CancelLeavesTheRecordAndLongNamesMakeWholeCaptions)
{
    // The name is a local of its own so that the pointer from c_str() stays valid during the
    // prompt. At 600 characters it would show up a caption cut to a shorter buffer.
    const std::string longName(600, 'n');
    ObjectColourRecord record{longName.c_str(), 0.1f, 0.2f, 0.3f};
    onPrompt() = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_EQ(colourPalettePromptBox(&record), -1);
    EXPECT_FLOAT_EQ(record.red, 0.1f);
    EXPECT_EQ(colourPaletteDialog()->windowTitle(), QString("Object Colour (%1)").arg(QString::fromStdString(longName)));
}

TEST_F(ColourDialogs, ClicksSelectByPositionAndPressesBeyondTheViewTakeTheLastCell)
{
    ColourPalettePopUp& d = paletteDialog();
    // Setting the sizes by hand makes the cells 20 by 20 pixels: 200 / 10 columns and 140 / 7
    // rows. Then x = 25 is column 1 and y = 35 is row 1, giving 1 * 10 + 1 = 11.
    d.standardViewWidth = 200;
    d.standardViewHeight = 140;
    d.standardPaletteSelect(QPoint(25, 35));  // column 1, row 1
    EXPECT_EQ(d.paletteIndex, 11);
    // Both coordinates are held at the last cell, column 9 and row 6, so the index is 69 and never
    // runs into the custom entries.
    d.standardPaletteSelect(QPoint(500, 500));
    EXPECT_EQ(d.paletteIndex, 69);
    // The custom colours are one row of ten, numbered on from the 70 standard ones. Cells are 10
    // pixels wide here, so x = 35 is column 3 and index 73.
    d.customViewWidth = 100;
    d.customViewHeight = 20;
    d.customPaletteSelect(QPoint(35, 5));
    EXPECT_EQ(d.paletteIndex, 73);
    d.setColour(80);  // no such entry
    EXPECT_EQ(d.paletteIndex, 73);
    // Presses on the views themselves; a double click on the standard view
    // only selects.
    int editorCalls = 0;
    onPrompt() = [&](QDialog&) {
        ++editorCalls;
        return int(QDialog::Rejected);
    };
    d.show();
    // The hand-set sizes above no longer fit, so the real ones are copied in. Otherwise the
    // positions below, taken from the shown view, would map to other cells.
    d.standardViewWidth = static_cast<uint16_t>(d.colPalStandardOGL->width());
    d.standardViewHeight = static_cast<uint16_t>(d.colPalStandardOGL->height());
    // The middle of cell D3.
    const int w = d.colPalStandardOGL->width(), h = d.colPalStandardOGL->height();
    // 7 * w / 20 is 3.5 cell widths and 5 * h / 14 is 2.5 cell heights, so the point falls in
    // column 3, row 2, index 23.
    doubleClick(d.colPalStandardOGL, QPoint(7 * w / 20, 5 * h / 14));
    EXPECT_EQ(d.paletteIndex, 23);
    EXPECT_EQ(editorCalls, 0);
    d.customViewWidth = static_cast<uint16_t>(d.colPalCustomOGL->width());
    d.customViewHeight = static_cast<uint16_t>(d.colPalCustomOGL->height());
    // Two pixels from the right edge is still the tenth cell, 70 + 9 = 79. The press selects it
    // and the double click then opens the editor once.
    doubleClick(d.colPalCustomOGL, QPoint(d.colPalCustomOGL->width() - 2, 2));
    EXPECT_EQ(d.paletteIndex, 79);
    EXPECT_EQ(editorCalls, 1);
    d.hide();
    // An invalid palette leaves the old one.
    const float two[6] = {1, 2, 3, 4, 5, 6};
    d.setStandardPalette(2, two, 3);
    EXPECT_EQ(d.standardCount, 70);
    EXPECT_EQ(d.standardColumns, 10);
}

TEST_F(ColourDialogs, ADoubleClickEditsOnlyACustomColourWhichStaysForTheNextPrompt)
{
    ColourPalettePopUp& d = paletteDialog();
    d.setColour(10);  // a standard entry: nothing to edit
    int editorCalls = 0;
    onPrompt() = [&](QDialog& dialog) {
        ++editorCalls;
        // The answerer receives whichever dialog is prompting, so the cast makes sure that sliders
        // are moved only on the colour editor.
        auto* editor = qobject_cast<CustomColourPopUp*>(&dialog);
        if (!editor)
            return int(QDialog::Rejected);
        editor->ligRedSlider->setValue(100);
        editor->ligGreenSlider->setValue(20);
        editor->ligBlueSlider->setValue(0);
        return int(QDialog::Accepted);
    };
    d.customPaletteEdit();
    EXPECT_EQ(editorCalls, 0);
    // Entry 74 is custom colour 4, whose components start at float 4 * 3 = 12. The green checked
    // below is therefore customColours[13], and slider value 20 is stored as 0.2.
    d.setColour(74);
    d.customPaletteEdit();
    EXPECT_EQ(editorCalls, 1);
    EXPECT_FLOAT_EQ(d.customColours[4 * 3 + 1], 0.2f);
    EXPECT_FLOAT_EQ(d.currentRGB[0], 1.0f);
    // The next prompt finds the edited entry.
    ObjectColourRecord record{"next", 1.0f, 0.2f, 0.0f};
    // The slider handler must be replaced before prompting again. The record equals the edited
    // colour, so its distance to entry 74 is zero and the search lands there.
    onPrompt() = pressOk;
    ASSERT_EQ(colourPalettePromptBox(&record), 0);
    EXPECT_EQ(colourPaletteDialog()->paletteIndex, 74);
}

TEST_F(ColourDialogs, TheEditorShowsWholePercentages)
{
    QDialog parent;
    // Percentages are cut, not rounded: 0.7f is slightly below 0.7 and gives 69, and 190 / 255 =
    // 0.745 gives 74, where rounding would give 75. The blue 1.5 is out of range and becomes 0.5
    // alone, leaving the other two.
    float rgb[3] = {0.7f, 190.0f / 255.0f, 1.5f};
    onPrompt() = pressOk;
    ASSERT_EQ(customColourPromptBox(&parent, rgb), 0);
    CustomColourPopUp* e = customColourEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), "Custom Colours Editor");
    EXPECT_EQ(e->ligRedSlider->value(), 69);
    EXPECT_EQ(e->redIntensityTextField->text(), "69");
    EXPECT_FLOAT_EQ(rgb[1], 0.74f);
    EXPECT_EQ(e->ligBlueSlider->value(), 50);
    EXPECT_FLOAT_EQ(rgb[2], 0.5f);
    EXPECT_TRUE(statusText().contains("INVALID blue component = 1.500000 (resetting to 0.5)"));

    float kept[3] = {0.1f, 0.2f, 0.3f};
    onPrompt() = [](QDialog& d) {
        // The slider is moved before cancelling, so the unchanged kept[0] below shows that edits
        // reach the caller's array only on OK.
        static_cast<CustomColourPopUp&>(d).ligRedSlider->setValue(90);
        QTest::mouseClick(d.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        return d.result();
    };
    EXPECT_EQ(customColourPromptBox(&parent, kept), -1);
    EXPECT_FLOAT_EQ(kept[0], 0.1f);
    // Every prompt starts again from the colour handed in.
    onPrompt() = pressOk;
    EXPECT_EQ(customColourPromptBox(&parent, kept), 0);
    EXPECT_FLOAT_EQ(kept[0], 0.1f);
    // The slider reads 10, not the 90 left by the cancelled prompt. Reading through e again relies
    // on the editor object being kept from one prompt to the next.
    EXPECT_EQ(e->ligRedSlider->value(), 10);
}

TEST_F(ColourDialogs, TheViewsPaintThePaletteTheSelectionAndADashedHighlight)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    ColourPalettePopUp& d = paletteDialog();
    d.setColour(0);
    d.show();
    QImage standard = d.colPalStandardOGL->grabFramebuffer();
    // A QOpenGLWidget becomes valid only once it has been initialised, so validity is asked after
    // the first grab.
    if (!d.colPalStandardOGL->isValid())
        GTEST_SKIP() << "no GL context";
    const int w = standard.width(), h = standard.height();
    const int cellW = w / 10, cellH = h / 7;
    // Cell B1 is 129, 0, 0; cell J7 black; the middle of A1 is plain red.
    EXPECT_EQ(QColor(standard.pixel(cellW + cellW / 2, cellH / 2)).rgb(), QColor(129, 0, 0).rgb());
    EXPECT_EQ(QColor(standard.pixel(9 * cellW + cellW / 2, 6 * cellH + cellH / 2)).rgb(), QColor(0, 0, 0).rgb());
    EXPECT_EQ(QColor(standard.pixel(cellW / 2, cellH / 2)).rgb(), QColor(255, 0, 0).rgb());
    // The highlight inside A1: black and white dashes along its left edge.
    int black = 0, white = 0;
    // The dashes are looked for 5% of a cell in from the left. The rows run from one fifth to four
    // fifths of the cell to keep clear of the horizontal edges, and dx allows a pixel of
    // rasterising difference.
    const int x = static_cast<int>(0.05 * w / 10.0);
    for (int y = cellH / 5; y < cellH * 4 / 5; ++y)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c(standard.pixel(std::max(0, x + dx), y));
            // The cell's own red (255, 0, 0) counts as neither: its red is too high for black and
            // its green too low for white.
            black += c.red() < 40 && c.green() < 40;
            white += c.red() > 215 && c.green() > 215;
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    // No highlight in the custom view while a standard colour is chosen;
    // the swatch shows the selection.
    const QImage custom = d.colPalCustomOGL->grabFramebuffer();
    // A pixel this close to the left edge is where a highlight would show, so plain red here means
    // that none was drawn.
    const QColor firstCustom(custom.pixel(2, custom.height() / 2));
    EXPECT_EQ(firstCustom.rgb(), QColor(255, 0, 0).rgb());
    const QImage swatch = d.colPalSelectionOGL->grabFramebuffer();
    EXPECT_EQ(QColor(swatch.pixel(swatch.width() / 2, swatch.height() / 2)).red(), 255);
    d.hide();

    CustomColourPopUp editor(nullptr);
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    editor.populateFields(grey);
    editor.show();
    editor.cusColDlgOGL->grabFramebuffer();
    editor.ligRedSlider->setValue(100);
    EXPECT_EQ(editor.redIntensityTextField->text(), "100");
    const QImage painted = editor.cusColDlgOGL->grabFramebuffer();
    const QColor c(painted.pixel(painted.width() / 2, painted.height() / 2));
    EXPECT_EQ(c.red(), 255);
    // Half intensity is 127.5 of 255, which may be stored as 127 or 128.
    EXPECT_NEAR(c.green(), 127, 1);
}
