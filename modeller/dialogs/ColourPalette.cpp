/*
 * Lets the user pick an object's colour from a standard grid and a custom grid, and writes it to
 * the object's record on OK. Both grids share one index range, standard entries first and custom
 * entries after them. Clicks and the initial nearest-colour search end in setColour(int), which
 * sets paletteIndex and currentRGB together and queues a redraw of the three views. The views hold
 * no colours themselves: their paintGL calls back into the dialog. The single dialog lives on
 * between calls, so edited custom colours last as long as it does.
 */
#include "ColourPalette.h"

#include "ColourEditor.h"
#include "EntityPromptBoxes.h"

#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

// Null until the first prompt, and null again once a parent has destroyed the dialog; the next
// prompt then builds a new one with the built-in custom colours.
QPointer<ColourPalettePopUp> palette;

QString trPalette(const char* text) { return QCoreApplication::translate("ColourPalettePopUp", text); }

void debugLine(const char* text)
{
    if (colourPaletteDebug)
        runLog << text << std::endl;
}

// Rows 1 to 6 run through the hues in bright, medium and dark shades; row 7
// holds the primaries, white, greys and black.
constexpr float builtInStandard[70 * 3] = {
    255, 0, 0, 129, 0, 0, 79, 0, 0, 189, 46, 0, 104, 25, 0, 255, 127, 0, 129, 64, 0, 79,
    39, 0, 189, 141, 0, 104, 78, 0, 255, 255, 0, 129, 129, 0, 79, 79, 0, 141, 189, 0, 78, 104,
    0, 127, 255, 0, 64, 129, 0, 39, 79, 0, 46, 189, 0, 25, 104, 0, 0, 255, 0, 0, 129, 0,
    0, 79, 0, 0, 189, 46, 0, 104, 25, 0, 255, 127, 0, 129, 64, 0, 79, 39, 0, 189, 141, 0,
    104, 78, 0, 255, 255, 0, 129, 129, 0, 79, 79, 0, 141, 189, 0, 78, 104, 0, 127, 255, 0, 64,
    129, 0, 39, 79, 0, 46, 189, 0, 25, 104, 0, 0, 255, 0, 0, 129, 0, 0, 79, 46, 0, 189,
    25, 0, 104, 127, 0, 255, 64, 0, 129, 39, 0, 79, 141, 0, 189, 78, 0, 104, 255, 0, 255, 129,
    0, 129, 79, 0, 79, 189, 0, 141, 104, 0, 78, 255, 0, 127, 129, 0, 64, 79, 0, 39, 189, 0,
    46, 104, 0, 25, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 190, 190, 190, 130, 130, 130,
    105, 105, 105, 80, 80, 80, 51, 51, 51, 0, 0, 0};
// The same ten colours as row 7 of the standard palette. As the nearest-colour search keeps the
// first of equal matches, an unedited custom entry loses to its standard twin.
constexpr float builtInCustom[10 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 190, 190, 190,
                                         130, 130, 130, 105, 105, 105, 80, 80, 80, 51, 51, 51, 0, 0, 0};

}  // namespace

MyQGLWidget::MyQGLWidget(QWidget* parent, ColourPalettePopUp* popUp, bool standard)
    : QOpenGLWidget(parent), isStandard(standard), palettePopUp(popUp)
{
    setCursor(Qt::CrossCursor);
}

// The button is not checked, so a press of any mouse button selects.
void MyQGLWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (isStandard)
        palettePopUp->standardPaletteSelect(at);
    else
        palettePopUp->customPaletteSelect(at);
}

// Qt sends a normal press before the double click, so the entry under the cursor is already
// selected and no position needs passing on. Standard entries cannot be edited; their event is
// ignored and goes on to the parent widget.
void MyQGLWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (isStandard) {
        event->ignore();
        return;
    }
    palettePopUp->customPaletteEdit();
}

void MyQGLWidget::paintGL() { palettePopUp->paintPalette(isStandard); }

SelectionView::SelectionView(QWidget* parent, ColourPalettePopUp* popUp) : QOpenGLWidget(parent), palettePopUp(popUp)
{
}

void SelectionView::paintGL() { palettePopUp->paintSelection(); }

ColourPalettePopUp::ColourPalettePopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName("ColourPalettePopUp");
    setMaximumSize(320, 420);
    setSizeGripEnabled(false);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    GroupBox3 = new QGroupBox(trPalette("Standard Palette"), this);
    GroupBox3->setObjectName("GroupBox3");
    GroupBox3->setToolTip(trPalette("Single-click to select a colour for this object."));
    GroupBox3->setFixedSize(300, 230);
    auto* standardGrid = new QGridLayout(GroupBox3);
    standardGrid->setSpacing(0);
    standardGrid->setContentsMargins(2, 2, 2, 2);
    auto* headers = new QHBoxLayout;
    headers->setSpacing(0);
    // Ten column letters, A to J, and below them seven row numbers, to fit the built-in 7 by 10
    // palette. They are made once here; setStandardPalette does not touch them.
    for (int c = 0; c < 10; ++c) {
        auto* h = new QLabel(QString(QChar('A' + c)), GroupBox3);
        h->setObjectName(c == 0 ? QStringLiteral("columnHeaders") : QStringLiteral("columnHeaders_%1").arg(c + 1));
        h->setAlignment(Qt::AlignCenter);
        h->setFixedWidth(20);
        headers->addStretch();
        headers->addWidget(h);
        headers->addStretch();
    }
    standardGrid->addLayout(headers, 0, 1);
    auto* rowHeaders = new QVBoxLayout;
    rowHeaders->setSpacing(0);
    for (int r = 0; r < 7; ++r) {
        auto* h = new QLabel(QString::number(r + 1), GroupBox3);
        h->setObjectName(r == 0 ? QStringLiteral("rowHeaders") : QStringLiteral("rowHeaders_%1").arg(r + 1));
        h->setAlignment(Qt::AlignCenter);
        h->setFixedHeight(20);
        rowHeaders->addStretch();
        rowHeaders->addWidget(h);
        rowHeaders->addStretch();
    }
    standardGrid->addLayout(rowHeaders, 1, 0);
    // The group box is the widget's Qt parent, while the dialog is passed separately as the one
    // that answers clicks and paints.
    colPalStandardOGL = new MyQGLWidget(GroupBox3, this, true);
    colPalStandardOGL->setObjectName("colPalStandardOGL");
    colPalStandardOGL->setFixedSize(279, 214 - 20);
    standardGrid->addWidget(colPalStandardOGL, 1, 1);
    layout->addWidget(GroupBox3);

    GroupBox3_2 = new QGroupBox(trPalette("Custom Palette"), this);
    GroupBox3_2->setObjectName("GroupBox3_2");
    GroupBox3_2->setToolTip(trPalette(
        "Single-click to select a colour for this object. Double-click to customize the palette colour."));
    GroupBox3_2->setFixedSize(300, 65);
    auto* customLayout = new QVBoxLayout(GroupBox3_2);
    customLayout->setContentsMargins(2, 2, 2, 2);
    colPalCustomOGL = new MyQGLWidget(GroupBox3_2, this, false);
    colPalCustomOGL->setObjectName("colPalCustomOGL");
    colPalCustomOGL->setFixedSize(279, 54 - 20);
    customLayout->addWidget(colPalCustomOGL, 0, Qt::AlignRight);
    layout->addWidget(GroupBox3_2);

    colPalSelectionOGL = new SelectionView(this, this);
    colPalSelectionOGL->setObjectName("colPalSelectionOGL");
    colPalSelectionOGL->setFixedSize(300, 50);
    layout->addWidget(colPalSelectionOGL);

    auto* buttons = new QHBoxLayout;
    okButton = new QPushButton(trPalette("OK"), this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    cancelButton = new QPushButton(trPalette("Cancel"), this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setAutoDefault(false);
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(okButton, cancelButton);

    // Loads both grids before the dialog can be shown, so the first paint and the first
    // populateFields find colours to work with.
    setStandardPalette(70, builtInStandard, 7);
    setCustomPalette(10, builtInCustom, 1);
}

ColourPalettePopUp::~ColourPalettePopUp() = default;

// Checks and stores one grid. The input has three values per entry on a 0 to 255 scale, row after
// row, and is kept as 0 to 1. The count must divide evenly into rows: 70 entries in 7 rows give 10
// columns, while 70 in 8 rows are refused. On refusal the stored palette and its sizes stay as
// they were.
bool ColourPalettePopUp::setPalette(const char* which, int count, const float* values, int rows,
                                    std::unique_ptr<float[]>& colours, int32_t& storedCount, int32_t& storedRows,
                                    int32_t& storedColumns)
{
    if (colourPaletteDebug)
        runLog << "ColourPalettePopUp::" << which << "()" << std::endl;
    if (!values || rows < 1 || count < 1 || count % rows != 0) {
        runLog << "ColourPalettePopUp::" << which << "() ==> Invalid palette specifications!!" << std::endl;
        return false;
    }
    // Filled completely before it replaces the old array. The values are copied, so the caller's
    // array need not outlive the call.
    auto fresh = std::make_unique<float[]>(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count * 3; ++i)
        fresh[static_cast<std::size_t>(i)] = values[i] * (1.0f / 255.0f);
    colours = std::move(fresh);
    storedCount = count;
    storedRows = rows;
    storedColumns = count / rows;
    return true;
}

void ColourPalettePopUp::setStandardPalette(int count, const float* values, int rows)
{
    setPalette("setStandardPalette", count, values, rows, standardColours, standardCount, standardRows,
               standardColumns);
}

void ColourPalettePopUp::setCustomPalette(int count, const float* values, int rows)
{
    // The old index might lie beyond the end of a smaller custom palette, so the selection goes
    // back to the first entry. A refused palette leaves it alone.
    if (setPalette("setCustomPalette", count, values, rows, customColours, customCount, customRows, customColumns))
        paletteIndex = 0;
}

// Selects an entry by its shared index. With 70 standard entries, index 73 is custom entry 3,
// whose components start at float 9 of customColours. An index outside both grids is logged and
// changes nothing.
void ColourPalettePopUp::setColour(int index)
{
    debugLine("ColourPalettePopUp::setColour(int newPaletteIndex)");
    if (index < 0 || index >= standardCount + customCount) {
        runLog << "ColourPalettePopUp::setColour() ==> Invalid palette index!!" << std::endl;
        return;
    }
    paletteIndex = index;
    const float* entry = index < standardCount ? &standardColours[static_cast<std::size_t>(index) * 3]
                                               : &customColours[static_cast<std::size_t>(index - standardCount) * 3];
    std::copy(entry, entry + 3, currentRGB);
    redrawStandard();
    redrawCustom();
    redrawSelection();
}

// Selects the palette entry nearest to the given colour by straight-line distance in RGB, trying
// standard entries before custom ones. Answers 0 on success; 1 or 2 tells whether the search
// stopped at a standard or a custom entry, and 1 also means that no entry was near enough.
// currentRGB becomes the entry's colour, not the one asked for: 0.5 0.5 0.5 selects index 65, the
// grey 130/255, about 0.51.
int ColourPalettePopUp::setColour(float red, float green, float blue)
{
    debugLine("ColourPalettePopUp::setColour(float, float, float)");
    // The diagonal of the unit cube, about 1.732, is the largest distance two colours with
    // components in 0 to 1 can have.
    const double diagonal = std::sqrt(3.0);
    double best = diagonal;
    int candidate = -1;
    const int total = standardCount + customCount;
    for (int index = 0; index < total; ++index) {
        const float* e = index < standardCount ? &standardColours[static_cast<std::size_t>(index) * 3]
                                               : &customColours[static_cast<std::size_t>(index - standardCount) * 3];
        const double dr = e[0] - red, dg = e[1] - green, db = e[2] - blue;
        const double distance = std::sqrt(dr * dr + dg * dg + db * db);
        // A larger distance means that a component is out of range. The negated test also catches
        // NaN, which would otherwise never compare as nearer.
        if (!(distance <= diagonal)) {
            runLog << "ColourPalettePopUp::setColour(float, float, float) ==> invalid colour displacement !!"
                   << std::endl;
            return index < standardCount ? 1 : 2;
        }
        // The strict comparison keeps the first of equal matches: pure red selects index 0,
        // although index 60 holds the same colour.
        if (distance < best) {
            best = distance;
            candidate = index;
        }
    }
    if (candidate < 0)
        return 1;
    if (colourPaletteDebug)
        runLog << "ColourPalettePopUp::setColour(float, float, float) ==> minColourDisplacement = " << best
               << "; paletteIndex = " << candidate << "; currentRGB = " << currentRGB[0] << " " << currentRGB[1]
               << " " << currentRGB[2] << std::endl;
    setColour(candidate);
    return 0;
}

// Prepares the dialog for one object: it selects the palette entry nearest to the record's colour
// and puts the name in the caption. A null record counts as mid grey with an empty name. One bad
// component, NaN included, resets all three, so no mixture of good and replaced values is searched
// for.
int ColourPalettePopUp::populateFields(const ObjectColourRecord* record)
{
    float r = record ? record->red : 0.5f, g = record ? record->green : 0.5f, b = record ? record->blue : 0.5f;
    auto inside = [](float v) { return v >= 0.0f && v <= 1.0f; };
    if (!inside(r) || !inside(g) || !inside(b)) {
        char text[160];
        // Very large floats can make the message longer than the buffer; snprintf then cuts it
        // short and still ends it with a null.
        std::snprintf(text, sizeof text, "INVALID colour = %f %f %f (resetting to 0.5 0.5 0.5)",
                      static_cast<double>(r), static_cast<double>(g), static_cast<double>(b));
        showStatusMessage(text);
        r = g = b = 0.5f;
    }
    setColour(r, g, b);
    // Names of any length: the caption is built whole.
    setWindowTitle(trPalette("Object Colour (%1)").arg(QString::fromUtf8(record && record->name ? record->name : "")));
    return 0;
}

void ColourPalettePopUp::redrawStandard()
{
    debugLine("ColourPalettePopUp::redrawStandard()");
    colPalStandardOGL->update();
}

void ColourPalettePopUp::redrawCustom()
{
    debugLine("ColourPalettePopUp::redrawCustom()");
    colPalCustomOGL->update();
}

void ColourPalettePopUp::redrawSelection()
{
    debugLine("ColourPalettePopUp::redrawSelection()");
    colPalSelectionOGL->update();
}

// Draws one grid with a unit square per cell, and runs from the view's paintGL with its context
// current. The widget size it records is what select() later uses to turn a click into a cell.
void ColourPalettePopUp::paintPalette(bool standard)
{
    MyQGLWidget* view = standard ? colPalStandardOGL : colPalCustomOGL;
    const int rows = standard ? standardRows : customRows;
    const int columns = standard ? standardColumns : customColumns;
    const float* colours = standard ? standardColours.get() : customColours.get();
    // OpenGL works in device pixels but mouse positions come in logical ones. At a ratio of 2 the
    // 279 by 194 view is drawn at 558 by 388, while 279 by 194 is what gets recorded.
    const qreal ratio = view->devicePixelRatioF();
    const int width = static_cast<int>(view->width() * ratio), height = static_cast<int>(view->height() * ratio);
    (standard ? standardViewWidth : customViewWidth) = static_cast<uint16_t>(view->width());
    (standard ? standardViewHeight : customViewHeight) = static_cast<uint16_t>(view->height());
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!colours || rows < 1 || columns < 1)
        return;
    // Matrix stacks and immediate-mode drawing belong to the fixed-function pipeline, so the
    // context must not be a core profile.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, columns, 0, rows, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float* e = colours + static_cast<std::size_t>(r * columns + c) * 3;
            glColor3f(e[0], e[1], e[2]);
            // OpenGL's y axis points up while row 0 belongs at the top, so rows are flipped: of 7
            // rows, row 0 covers y from 6 to 7 and row 6 covers 0 to 1.
            glRectf(static_cast<float>(c), static_cast<float>(rows - 1 - r), static_cast<float>(c + 1),
                    static_cast<float>(rows - r));
        }
    // paletteIndex lies in one of the two grids, so the other is painted without a frame. The
    // frame comes after the cells, which would otherwise cover it.
    const bool selectedHere = standard ? paletteIndex < standardCount : paletteIndex >= standardCount;
    if (selectedHere)
        highlightSelection();
}

// Frames the selected cell, using the projection that paintPalette has just set up. Index 65 in
// the standard grid gives column 5 and row 6, hence y0 = 0, the bottom row.
void ColourPalettePopUp::highlightSelection()
{
    debugLine("ColourPalettePopUp::highlightSelection()");
    const bool standard = paletteIndex < standardCount;
    const int columns = standard ? standardColumns : customColumns;
    const int rows = standard ? standardRows : customRows;
    if (columns < 1)
        return;
    const int entry = standard ? paletteIndex : paletteIndex - standardCount;
    const float c = static_cast<float>(entry % columns);
    const float y0 = static_cast<float>(rows - 1 - entry / columns);
    glLineWidth(1.5f);
    glEnable(GL_LINE_STIPPLE);
    // The two patterns are complements, so the white pass fills the gaps of the black one. The
    // dashes, 4 pixels long, show up on light and dark cells alike.
    const GLushort patterns[2] = {0xAAAA, 0x5555};
    for (int pass = 0; pass < 2; ++pass) {
        glLineStipple(4, patterns[pass]);
        const float shade = pass == 0 ? 0.0f : 1.0f;
        glColor3f(shade, shade, shade);
        glBegin(GL_LINE_LOOP);
        // The frame is inset by a twentieth of a cell, so it stays within its own colour and clear
        // of the neighbours.
        glVertex2f(c + 0.05f, y0 + 0.05f);
        glVertex2f(c + 0.05f, y0 + 0.95f);
        glVertex2f(c + 0.95f, y0 + 0.95f);
        glVertex2f(c + 0.95f, y0 + 0.05f);
        glEnd();
    }
    glDisable(GL_LINE_STIPPLE);
}

// Needs no viewport or projection, since glClear fills the whole view regardless of them.
void ColourPalettePopUp::paintSelection()
{
    glClearColor(currentRGB[0], currentRGB[1], currentRGB[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Turns a click in logical pixels into a shared index. In the 279 by 194 standard view a click at
// (140, 100) gives column 1400 / 279 = 5 and row 700 / 194 = 3, so index 35.
void ColourPalettePopUp::select(const QPoint& position, bool standard)
{
    const int columns = standard ? standardColumns : customColumns;
    const int rows = standard ? standardRows : customRows;
    int width = standard ? standardViewWidth : customViewWidth;
    int height = standard ? standardViewHeight : customViewHeight;
    // Before its first repaint a view's recorded size is its present one.
    MyQGLWidget* view = standard ? colPalStandardOGL : colPalCustomOGL;
    if (width <= 0)
        width = view->width();
    if (height <= 0)
        height = view->height();
    if (columns < 1 || rows < 1 || width <= 0 || height <= 0)
        return;
    // Positions left of or above the view count as 0. The upper bound keeps the product within an
    // int for grids of up to 2047 columns or rows.
    int column = std::clamp(position.x(), 0, 1 << 20) * columns / width;
    int row = std::clamp(position.y(), 0, 1 << 20) * rows / height;
    // A position on or past the right or bottom edge divides to one cell too many and is pulled
    // back to the last one.
    column = std::min(column, columns - 1);
    row = std::min(row, rows - 1);
    setColour(row * columns + column + (standard ? 0 : standardCount));
}

void ColourPalettePopUp::standardPaletteSelect(const QPoint& position)
{
    debugLine("ColourPalettePopUp::standardPaletteSelect");
    select(position, true);
}

void ColourPalettePopUp::customPaletteSelect(const QPoint& position)
{
    debugLine("ColourPalettePopUp::customPaletteSelect");
    select(position, false);
}

// Edits the selected custom entry in the colour editor, working on a copy so that a cancel changes
// nothing. An accepted colour goes into the palette at once and stays there even if the palette
// dialog itself is then cancelled.
void ColourPalettePopUp::customPaletteEdit()
{
    debugLine("ColourPalettePopUp::customPaletteEdit");
    if (paletteIndex < standardCount || paletteIndex >= standardCount + customCount)
        return;
    float rgb[3] = {currentRGB[0], currentRGB[1], currentRGB[2]};
    if (customColourPromptBox(this, rgb) != 0)
        return;
    std::copy(rgb, rgb + 3, &customColours[static_cast<std::size_t>(paletteIndex - standardCount) * 3]);
    // Selecting the same index again copies the new colour into currentRGB and redraws the views.
    setColour(paletteIndex);
}

// Edits the record's colour in place: 0 on OK, -1 for a null record or a cancel, both of which
// leave it unchanged, and -5 when the dialog cannot be made.
int colourPalettePromptBox(ObjectColourRecord* record)
{
    if (!record)
        return -1;
    if (!palette) {
        // The parent is chosen when the dialog is made; later calls reuse the dialog with that
        // same parent.
        palette = new (std::nothrow) ColourPalettePopUp(hasMainWindow() ? getMainWindow() : nullptr);
        if (!palette) {
            reportOutOfMemory();
            runLog << "colourPalettePromptBox ==> out of memory!" << std::endl;
            return -5;
        }
    }
    palette->populateFields(record);
    if (runPromptDialog(*palette) != QDialog::Accepted)
        return -1;
    // Because populateFields moved the selection to a palette entry, OK without a click still
    // writes that entry's colour, which may differ slightly from the one the record came with.
    record->red = palette->currentRGB[0];
    record->green = palette->currentRGB[1];
    record->blue = palette->currentRGB[2];
    return 0;
}

ColourPalettePopUp* colourPaletteDialog() { return palette.data(); }
