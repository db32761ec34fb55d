/*
 * Builds and runs the tabbed options window of a 3D view, which edits the settings held in an
 * Options3D record. options3DPromptBox() creates the dialog, makes the record its owner, fills the
 * pages from it and hands the dialog over to that record. Line edits hold loose text until Enter
 * or Apply stores it, after which the field is rewritten from the record; several check boxes
 * store at once through their slots. All pages share the owner pointer and the suppressNotify
 * flag, which keeps the record from being told of changes the code makes itself. The free
 * functions at the end accept a null dialog.
 */
#include "Options3DDialog.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"
#include "modeller/dialogs/NumberInputFields.h"
#include "modeller/options/GlobalOptionsStandardsTab.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "scan/support/RandomUnit.h"
#include "scan/support/ScanUtilities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDial>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

constexpr int fullWidth = 610;
constexpr int fullHeight = 405;
constexpr int dialogWidth = 602;
constexpr int dialogHeight = 377;
// The selected bulb is drawn at the larger size and the other seven at the smaller one;
// selectLightBulb() moves the difference from one button to another.
constexpr int smallBulb = 22;
constexpr int largeBulb = 27;

// The context string is the key under which translations are looked up, so renaming it would leave
// the existing translations of these texts unfound and show the source text instead.
QString tr3(const char* text) { return QCoreApplication::translate("Options3DPopUp", text); }

// A status line through a bounded buffer.
void statusf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf() cuts a message at 255 characters and still ends it with a null, so a long one is
// shortened rather than written past the buffer. The format attribute on the declaration lets the
// compiler check literal formats against their arguments.
void statusf(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    showStatusMessage(text);
}

// The format has to consume exactly one double. With "%.4f" a value of 0.02 gives "0.0200", which
// is the form the plain number fields show.
QString printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

QString printedInt(int value) { return QString::number(value); }

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel* label(const char* text, const char* name, QWidget* parent)
{
    return named(new QLabel(tr3(text), parent), name);
}

// The bold font set on the box is also inherited by the widgets created inside it, which is why
// the page builders put a plain font on the contents once the box has been filled.
QGroupBox* group(const char* title, const char* name, QWidget* parent, const char* tip = nullptr)
{
    auto* g = named(new QGroupBox(tr3(title), parent), name);
    QFont bold = g->font();
    bold.setBold(true);
    g->setFont(bold);
    if (tip)
        g->setToolTip(tr3(tip));
    return g;
}

// Group titles are bold, what they hold is not.
void normalInside(QGroupBox* g)
{
    // findChildren() searches all levels but finds just what exists at the moment of the call, so
    // this belongs after the last child is created. It also overwrites the font of nested boxes
    // and of italic combo boxes, and callers that want those styles set them again afterwards.
    QFont normal = g->font();
    normal.setBold(false);
    for (QWidget* inside : g->findChildren<QWidget*>())
        inside->setFont(normal);
}

// The position of an item in the list is its meaning: the slots receive the index and compare it
// with numbers or use it to look up a table. Inserting or reordering items therefore means
// changing the slot that reads them.
QComboBox* combo(const char* name, QWidget* parent, std::initializer_list<const char*> items)
{
    auto* c = named(new QComboBox(parent), name);
    QFont italic = c->font();
    italic.setItalic(true);
    c->setFont(italic);
    for (const char* item : items)
        c->addItem(tr3(item));
    return c;
}

QLineEdit* readOnly(const char* name, QWidget* parent, const QString& text = {})
{
    auto* e = named(new QLineEdit(text, parent), name);
    e->setReadOnly(true);
    return e;
}

// The range is set before the value, because a new QSlider runs from 0 to 99 and would cut a start
// value of 100, and a later setRange() would move a value lying outside it.
QSlider* slider(const char* name, QWidget* parent, int low, int high, int value)
{
    auto* s = named(new QSlider(Qt::Horizontal, parent), name);
    s->setRange(low, high);
    s->setValue(value);
    s->setTickPosition(QSlider::TicksAbove);
    s->setTickInterval(10);
    return s;
}

QToolButton* arrow(const char* name, QWidget* parent, Qt::ArrowType type)
{
    auto* b = named(new QToolButton(parent), name);
    b->setArrowType(type);
    b->setFixedSize(16, 12);
    return b;
}

// Draws a disc with a small base on a transparent 20 by 20 picture, yellow for a lit bulb and grey
// for a dark one, so no image files are needed.
QPixmap bulbPicture(bool on)
{
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(on ? QColor(255, 230, 60) : QColor(120, 120, 120));
    painter.setPen(Qt::black);
    painter.drawEllipse(3, 1, 14, 14);
    painter.setBrush(QColor(90, 90, 90));
    painter.drawRect(7, 15, 6, 4);
    return picture;
}

// Bulb index of each button name and where it sits on the picture: two
// squares of four corners, the second shifted right and down.
struct BulbPlace {
    const char* name;
    int x, y;
};
// The position in this table is the bulb number shared by bulbButtons, bulbOn, bulbBrightness and
// the record's lightTable. The letters do not follow that order: bulb 0 is ligButtonB and bulb 2
// is ligButtonA. Reordering the rows would connect buttons to other lights.
constexpr BulbPlace bulbPlaces[8] = {
    {"ligButtonB", 110, 40},
    {"ligButtonG", 40, 40},
    {"ligButtonA", 80, 5},
    {"ligButtonH", 10, 5},
    {"ligButtonD", 110, 110},
    {"ligButtonE", 40, 110},
    {"ligButtonF", 10, 75},
    {"ligButtonC", 80, 75},
};

// Runs parallel to the items of poinComboBoxFactor, so item 3, shown as "16", gives the factor 16.
constexpr int subDrawFactors[6] = {2, 4, 8, 16, 32, 64};
// Runs parallel to the ten items of pointColourComboBox. The first two, Intensity and Range, have
// no fixed colour and carry -1 in all three components; item 7, Cyan, gives 0, 255, 255.
constexpr int pointColours[10][3] = {{-1, -1, -1}, {-1, -1, -1}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {255, 0, 255}};

// Callers compare the result with what they passed in, and a difference is their sign that the
// value was corrected and has to be reported on the status line.
double clamped(double value, double low, double high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

// The widget starts without a parent; the one passed in becomes the parent of the backing frame,
// and the dialog is moved into that frame at the end, when its pages are complete.
Options3DDialog::Options3DDialog(QWidget* parent) : QWidget(nullptr)
{
    setObjectName("Options3DPopUp");
    setWindowTitle(tr3("3D Modelling Window Options"));

    auto* mainLayout = new QGridLayout(this);
    mainLayout->setContentsMargins(3, 3, 3, 3);
    mainLayout->setSpacing(6);
    tabWidget = named(new QTabWidget(this), "tabWidget");
    tabWidget->setFixedSize(580, 310);
    tabWidget->setTabPosition(QTabWidget::North);
    tabWidget->setTabShape(QTabWidget::Rounded);
    mainLayout->addWidget(tabWidget, 0, 0, 1, 3);
    // A stray field of the form, kept in the page widget's cell.
    fitPercentPointsUsedOutputTextField = named(new QLineEdit(this), "fitPercentPointsUsedOutputTextField");
    fitPercentPointsUsedOutputTextField->setFixedWidth(75);
    fitPercentPointsUsedOutputTextField->hide();
    mainLayout->addWidget(fitPercentPointsUsedOutputTextField, 0, 0);

    // The order of these calls fixes the tab indexes, with Standards third. It has to agree with
    // the page constants that changedTabPage(), apply() and restoreDefaults() compare the current
    // index with, or a button would act on the wrong page.
    buildControlPage();
    buildLightingPage();
    standardsPage = named(new QWidget, "standardsPage");
    auto* standardsLayout = new QVBoxLayout(standardsPage);
    standardsLayout->setContentsMargins(0, 0, 0, 0);
    globalOptionsStandardsTab1 = new GlobalOptionsStandardsTab(standardsPage, "globalOptionsStandardsTab1");
    standardsLayout->addWidget(globalOptionsStandardsTab1);
    tabWidget->addTab(standardsPage, tr3("Standards"));
    buildPointsPage();
    buildEyePage();
    buildFittingPage();
    buildOutputPage();
    buildMeshingPage();
    buildMiscellaneousPage();

    opt3DbuttonApply = named(new QPushButton(tr3("Apply"), this), "opt3DbuttonApply");
    opt3DButtonDefaults = named(new QPushButton(tr3("Restore Defaults"), this), "opt3DButtonDefaults");
    mainLayout->addWidget(opt3DbuttonApply, 1, 0);
    mainLayout->addWidget(opt3DButtonDefaults, 1, 2);
    connect(opt3DbuttonApply, &QPushButton::clicked, this, &Options3DDialog::apply);
    connect(opt3DButtonDefaults, &QPushButton::clicked, this, &Options3DDialog::restoreDefaults);
    // Connected after the pages are added and the two buttons exist. Adding the first tab already
    // makes it current, and changedTabPage() uses both buttons, so an earlier connection would
    // reach them before they were created.
    connect(tabWidget, &QTabWidget::currentChanged, this, &Options3DDialog::changedTabPage);

    // Qt links two widgets in the tab order only if they are in the same window. The pages are
    // created without a parent and join this window through addTab(), so the chain has to be set
    // after all of them are built.
    setTabOrder(tabWidget, conPolygonRenderHigh);
    setTabOrder(conPolygonRenderHigh, conPolygonRenderLow);
    setTabOrder(conPolygonRenderLow, conFlySensTextField);
    setTabOrder(conFlySensTextField, conCoordinateAxesCheckBox);
    setTabOrder(conCoordinateAxesCheckBox, conRedRearFacesCheckBox);
    setTabOrder(conRedRearFacesCheckBox, conClipNearTextField);
    setTabOrder(conClipNearTextField, conClipFarTextField);
    setTabOrder(conClipFarTextField, conStepSizeTextField);
    setTabOrder(conStepSizeTextField, conAutoUpdateCheckBox);
    // Each page's fields in reading order, then the two buttons.
    const std::initializer_list<QWidget*> pages[] = {
        {ligSwitchToggleButton, ligBrightnessDial, ligShadingCheckBox, ligShininessCheckBox, ligRedSlider,
         ligGreenSlider, ligBlueSlider, ligPredefinedComboBox},
        {pointSubDrawCheckBox, poinComboBoxFactor, pointDisplayComboBox, pointColourComboBox, pointSizeComboBox},
        {eyeStoButtonRestore, eyeBankComboBoxes[0], eyeBankComboBoxes[1], eyeBankComboBoxes[2],
         eyeBankComboBoxes[3], eyePosXTextField, eyePosYTextField, eyePosZTextField, eyePosButtonGo,
         eyePosButtonGet},
        {fitOutlierBox, fitSliderOutlier, fitSliderInlier, fitIterationBox, fitConvergenceBox},
        {outputPage},
        {meshGrainSizeTextField, meshGrainSizeAutoCheckBox, meshReductionSlider, meshCheckBoxOptimisation,
         meshAccuracySpinBox, meshNumIterationsSpinBox},
        {regThreshField, regThreshAngular, sysTransField},
    };
    // The last widget of one page is linked to the first of the next, which makes one unbroken
    // chain from the Control page through all lists to the Apply button.
    QWidget* previous = conAutoUpdateCheckBox;
    for (const auto& page : pages)
        for (QWidget* w : page) {
            setTabOrder(previous, w);
            previous = w;
        }
    setTabOrder(previous, opt3DbuttonApply);
    setTabOrder(opt3DbuttonApply, opt3DButtonDefaults);

    const QPalette background = palette();
    // From here on the frame is what the user sees and moves; showing, hiding, the title and the
    // border colour all go through it.
    frame = new BackingFrame(parent, 0, 0, 0);
    frame->setBorder(fullWidth, fullHeight, false, -1, -1);
    resize(dialogWidth, dialogHeight);
    setPalette(background);
    // The contents area becomes the Qt parent and with that would delete this dialog along with
    // the frame, which the destructor has to prevent.
    QWidget::setParent(frame->contentsArea());
    move(0, 0);
    frame->contentsArea()->setFocusProxy(this);
    frame->setParent(static_cast<ParentFunctions*>(this));
    frame->resizeEnabled = false;
    frame->resetHotSpotCursors();
    frame->show();
    // Changing the parent hides a widget, so the dialog needs its own show() after the move into
    // the frame.
    show();
}

Options3DDialog::~Options3DDialog()
{
    if (!frame)
        return;
    // The frame holds this dialog: take it out first, so that deleting the
    // frame does not delete it a second time.
    BackingFrame* holder = frame;
    // The member is cleared before the frame is taken down, so that the methods that test it, such
    // as dismiss() and activate(), do nothing if the teardown leads back to them.
    frame = nullptr;
    holder->hide();
    holder->nullParent();
    QWidget::setParent(nullptr);
    delete holder;
}

// ---------------------------------------------------------------- building

void Options3DDialog::buildControlPage()
{
    // The page is created without a parent; addTab() at the end of the building gives it to the
    // tab widget, which then owns it and everything laid out on it.
    Widget8 = named(new QWidget, "Widget8");
    auto* grid = new QGridLayout(Widget8);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);

    ButtonGroup2 = group("Polygon Rendering", "ButtonGroup2", Widget8,
                         "The more polygons used to render 3D objects, the better the rendering quality, but the "
                         "slower the drawing.");
    auto* polygons = new QVBoxLayout(ButtonGroup2);
    conPolygonRenderHigh = named(new QRadioButton(tr3("High Detail"), ButtonGroup2), "conPolygonRenderHigh");
    conPolygonRenderLow = named(new QRadioButton(tr3("Low Detail"), ButtonGroup2), "conPolygonRenderLow");
    // The button group makes the two choices exclusive, so one change of choice toggles both
    // buttons. conPolygonRendering() counts on getting these two calls.
    polygonGroup = new QButtonGroup(ButtonGroup2);
    polygonGroup->addButton(conPolygonRenderHigh);
    polygonGroup->addButton(conPolygonRenderLow);
    // Chosen before the toggled signals are connected, so this first choice does not upset the
    // count of calls that conPolygonRendering() keeps.
    conPolygonRenderLow->setChecked(true);
    polygons->addWidget(conPolygonRenderHigh);
    polygons->addWidget(conPolygonRenderLow);
    normalInside(ButtonGroup2);
    grid->addWidget(ButtonGroup2, 0, 0);

    GroupBox3 = group("Flying Sensitivity", "GroupBox3", Widget8,
                      "Increasing this number will increase the flying speed, but reduce sensitivity (0.0001 to "
                      "10000.0).");
    auto* flying = new QVBoxLayout(GroupBox3);
    conFlySensTextField = named(new QLineEdit(QStringLiteral("0.0200"), GroupBox3), "conFlySensTextField");
    flying->addWidget(conFlySensTextField);
    normalInside(GroupBox3);
    grid->addWidget(GroupBox3, 1, 0);

    GroupBox2_2 = group("Coordinate Axes", "GroupBox2_2", Widget8, "Enabling this shows the coordinate axes.");
    auto* axes = new QVBoxLayout(GroupBox2_2);
    conCoordinateAxesCheckBox =
        named(new QCheckBox(tr3("Show coordinate axes."), GroupBox2_2), "conCoordinateAxesCheckBox");
    axes->addWidget(conCoordinateAxesCheckBox);
    normalInside(GroupBox2_2);
    grid->addWidget(GroupBox2_2, 0, 1);

    GroupBox2 = group("Rear Faces", "GroupBox2", Widget8,
                      "Enabling this paints red the back faces of objects. NB. this may slow the drawing.");
    auto* rear = new QVBoxLayout(GroupBox2);
    conRedRearFacesCheckBox =
        named(new QCheckBox(tr3("Paint red the rear faces of objects."), GroupBox2), "conRedRearFacesCheckBox");
    rear->addWidget(conRedRearFacesCheckBox);
    normalInside(GroupBox2);
    grid->addWidget(GroupBox2, 1, 1);

    GroupBox17_2 = group("Clipping Planes", "GroupBox17_2", Widget8,
                         "Data points lying outside of this range will be clipped, i.e. not shown (min. 0.0001 m).");
    auto* clipping = new QGridLayout(GroupBox17_2);
    TextLabel2_3 = label("Near", "TextLabel2_3", GroupBox17_2);
    conClipNearTextField = named(new QLineEdit(QStringLiteral("0.0001"), GroupBox17_2), "conClipNearTextField");
    conNearSpinBoxUpArrow = arrow("conNearSpinBoxUpArrow", GroupBox17_2, Qt::UpArrow);
    conNearSpinBoxDownArrow = arrow("conNearSpinBoxDownArrow", GroupBox17_2, Qt::DownArrow);
    conClippingPlanesNearUnits = label("m", "conClippingPlanesNearUnits", GroupBox17_2);
    TextLabel3_3 = label("Far", "TextLabel3_3", GroupBox17_2);
    conClipFarTextField = named(new QLineEdit(QStringLiteral("100.0000"), GroupBox17_2), "conClipFarTextField");
    conFarSpinBoxUpArrow = arrow("conFarSpinBoxUpArrow", GroupBox17_2, Qt::UpArrow);
    conFarSpinBoxDownArrow = arrow("conFarSpinBoxDownArrow", GroupBox17_2, Qt::DownArrow);
    conClippingPlanesFarUnits = label("m", "conClippingPlanesFarUnits", GroupBox17_2);
    // Stacks an up and a down arrow without a gap. The column has no parent until addLayout()
    // takes it over.
    auto arrows = [&](QToolButton* up, QToolButton* down) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(up);
        column->addWidget(down);
        return column;
    };
    clipping->addWidget(TextLabel2_3, 0, 0);
    clipping->addWidget(conClipNearTextField, 0, 1);
    clipping->addLayout(arrows(conNearSpinBoxUpArrow, conNearSpinBoxDownArrow), 0, 2);
    clipping->addWidget(conClippingPlanesNearUnits, 0, 3);
    clipping->addWidget(TextLabel3_3, 1, 0);
    clipping->addWidget(conClipFarTextField, 1, 1);
    clipping->addLayout(arrows(conFarSpinBoxUpArrow, conFarSpinBoxDownArrow), 1, 2);
    clipping->addWidget(conClippingPlanesFarUnits, 1, 3);
    GroupBox18_2 = group("Step Size", "GroupBox18_2", GroupBox17_2);
    auto* step = new QHBoxLayout(GroupBox18_2);
    conStepSizeTextField = named(new QLineEdit(QStringLiteral("0.0300"), GroupBox18_2), "conStepSizeTextField");
    conClippingPlanesStepUnits = label("m", "conClippingPlanesStepUnits", GroupBox18_2);
    step->addWidget(conStepSizeTextField);
    step->addWidget(conClippingPlanesStepUnits);
    clipping->addWidget(GroupBox18_2, 0, 4);
    auto* autoRow = new QHBoxLayout;
    conAutoUpdateCheckBox = named(new QCheckBox(GroupBox17_2), "conAutoUpdateCheckBox");
    TextLabel1_5_2 = label("Auto update", "TextLabel1_5_2", GroupBox17_2);
    autoRow->addWidget(conAutoUpdateCheckBox);
    autoRow->addWidget(TextLabel1_5_2);
    autoRow->addStretch();
    clipping->addLayout(autoRow, 1, 4);
    normalInside(GroupBox17_2);
    // normalInside() also reached the nested step size box, so its title is made bold again. Its
    // field and unit label then take the plain font of the near clipping field so that they do not
    // follow the title.
    QFont bold = GroupBox18_2->font();
    bold.setBold(true);
    GroupBox18_2->setFont(bold);
    conStepSizeTextField->setFont(conClipNearTextField->font());
    conClippingPlanesStepUnits->setFont(conClipNearTextField->font());
    grid->addWidget(GroupBox17_2, 2, 0, 1, 2);
    tabWidget->addTab(Widget8, tr3("Control"));

    // The connections come last, so setting the start values above runs no slot. Line edits have
    // two: textChanged sends every edit through change(), and returnPressed stores the value in
    // the owner.
    connect(conPolygonRenderHigh, &QRadioButton::toggled, this, &Options3DDialog::conPolygonRendering);
    connect(conPolygonRenderLow, &QRadioButton::toggled, this, &Options3DDialog::conPolygonRendering);
    connect(conFlySensTextField, &QLineEdit::textChanged, this, &Options3DDialog::conFlyingSensChange);
    connect(conFlySensTextField, &QLineEdit::returnPressed, this, &Options3DDialog::conFlyingSensApply);
    connect(conCoordinateAxesCheckBox, &QCheckBox::toggled, this, &Options3DDialog::conCoordAxes);
    connect(conRedRearFacesCheckBox, &QCheckBox::toggled, this, &Options3DDialog::conRedRearFaces);
    connect(conClipNearTextField, &QLineEdit::textChanged, this, &Options3DDialog::conNearClippingChanged);
    connect(conClipNearTextField, &QLineEdit::returnPressed, this, &Options3DDialog::conNearClippingApply);
    connect(conNearSpinBoxUpArrow, &QToolButton::clicked, this, &Options3DDialog::conNearClippingSpinUp);
    connect(conNearSpinBoxDownArrow, &QToolButton::clicked, this, &Options3DDialog::conNearClippingSpinDown);
    connect(conClipFarTextField, &QLineEdit::textChanged, this, &Options3DDialog::conFarClippingChanged);
    connect(conClipFarTextField, &QLineEdit::returnPressed, this, &Options3DDialog::conFarClippingApply);
    connect(conFarSpinBoxUpArrow, &QToolButton::clicked, this, &Options3DDialog::conFarClippingSpinUp);
    connect(conFarSpinBoxDownArrow, &QToolButton::clicked, this, &Options3DDialog::conFarClippingSpinDown);
    connect(conStepSizeTextField, &QLineEdit::textChanged, this, &Options3DDialog::conStepSizeChange);
    connect(conStepSizeTextField, &QLineEdit::returnPressed, this, &Options3DDialog::conStepSizeApply);
    connect(conAutoUpdateCheckBox, &QCheckBox::toggled, this, &Options3DDialog::conAutoUpdateClipping);
}

// The page edits copies of the bulb states kept in the dialog, bulbOn and bulbBrightness. The
// controls on the left act on the selected bulb, and the buttons on the picture choose which one
// that is.
void Options3DDialog::buildLightingPage()
{
    Widget9 = named(new QWidget, "Widget9");
    auto* grid = new QGridLayout(Widget9);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);

    GroupBox27 = group("Lighting Conditions", "GroupBox27", Widget9);
    auto* conditions = new QHBoxLayout(GroupBox27);
    Frame5 = named(new QFrame(GroupBox27), "Frame5");
    Frame5->setFrameShape(QFrame::StyledPanel);
    Frame5->setFrameShadow(QFrame::Raised);
    auto* controls = new QGridLayout(Frame5);
    ligSwitchToggleButton = named(new QToolButton(Frame5), "ligSwitchToggleButton");
    ligSwitchToggleButton->setCheckable(true);
    ligSwitchToggleButton->setToolTip(tr3("The light switch for the selected bulb (of which there are eight)."));
    showBulbPicture(ligSwitchToggleButton, false);
    TextLabel1_6 = label("Switch", "TextLabel1_6", Frame5);
    ligBrightnessDial = named(new QDial(Frame5), "ligBrightnessDial");
    // The dial works in whole percent, while bulbBrightness holds fractions from 0 to 1; 50 on the
    // dial stands for 0.5.
    ligBrightnessDial->setRange(0, 100);
    ligBrightnessDial->setValue(50);
    ligBrightnessDial->setNotchesVisible(true);
    ligBrightnessDial->setFixedSize(60, 60);
    ligBrightnessDial->setToolTip(tr3("The light intensity from the selected bulb (of which there are eight)."));
    TextLabel3 = label("Brightness", "TextLabel3", Frame5);
    TextLabel3->setAlignment(Qt::AlignCenter);
    controls->addWidget(ligSwitchToggleButton, 0, 0, Qt::AlignCenter);
    controls->addWidget(TextLabel1_6, 1, 0, Qt::AlignCenter);
    controls->addWidget(ligBrightnessDial, 0, 1, Qt::AlignCenter);
    controls->addWidget(TextLabel3, 1, 1);
    conditions->addWidget(Frame5);
    PixmapLabel5 = named(new QLabel(GroupBox27), "PixmapLabel5");
    PixmapLabel5->setFixedSize(150, 145);
    PixmapLabel5->setScaledContents(true);
    PixmapLabel5->setFrameShape(QFrame::Box);
    PixmapLabel5->setToolTip(
        tr3("Eight imaginary \"bulbs\" light up the model. Each can be switched on/off or varied in intensty."));
    // The buttons are children of the picture label and are placed by coordinates, not by a
    // layout, so one can grow when selected without pushing the others aside. The lowest and
    // rightmost start at 110, and 110 + 27 = 137 still fits in the 150 by 145 label.
    for (int bulb = 0; bulb < 8; ++bulb) {
        QToolButton* b = named(new QToolButton(PixmapLabel5), bulbPlaces[bulb].name);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->move(bulbPlaces[bulb].x, bulbPlaces[bulb].y);
        b->setFixedSize(smallBulb, smallBulb);
        showBulbPicture(b, false);
        bulbButtons[bulb] = b;
    }
    conditions->addWidget(PixmapLabel5);
    grid->addWidget(GroupBox27, 0, 0, 2, 1);

    GroupBox2_3 = group("Object Shading", "GroupBox2_3", Widget9);
    auto* shading = new QVBoxLayout(GroupBox2_3);
    ligShadingCheckBox = named(new QCheckBox(tr3("Object shading."), GroupBox2_3), "ligShadingCheckBox");
    ligShadingCheckBox->setToolTip(tr3("Enabling this shows shading for all objects. NB. this may slow the drawing."));
    shading->addWidget(ligShadingCheckBox);
    normalInside(GroupBox2_3);
    grid->addWidget(GroupBox2_3, 0, 1);
    GroupBox2_3_2 = group("Object Shininess", "GroupBox2_3_2", Widget9);
    auto* shininess = new QVBoxLayout(GroupBox2_3_2);
    ligShininessCheckBox = named(new QCheckBox(tr3("Object shininess."), GroupBox2_3_2), "ligShininessCheckBox");
    ligShininessCheckBox->setToolTip(
        tr3("Enabling this shows shininess for all objects. NB. this may slow the drawing."));
    shininess->addWidget(ligShininessCheckBox);
    normalInside(GroupBox2_3_2);
    grid->addWidget(GroupBox2_3_2, 1, 1);

    GroupBox15 = group("Colour Components", "GroupBox15", Widget9,
                       "The RGB colour components of the objects in the model (0 to 100).");
    auto* colours = new QGridLayout(GroupBox15);
    // Each row carries the addresses of the members to fill, so one loop can create the three
    // sliders and their fields and leave the pointers where the slots expect them.
    struct Row {
        const char *text, *labelName, *sliderName, *fieldName, *percentName;
        QSlider** slider;
        QLineEdit** field;
    };
    const Row rows[3] = {
        {"Red", "TextLabel1_5", "ligRedSlider", "redIntensityTextField", "percentSignLabel4", &ligRedSlider,
         &redIntensityTextField},
        {"Green", "TextLabel1_5_3", "ligGreenSlider", "greenIntensityTextField", "percentSignLabel5",
         &ligGreenSlider, &greenIntensityTextField},
        {"Blue", "TextLabel1_5_4", "ligBlueSlider", "blueIntensityTextField", "percentSignLabel6", &ligBlueSlider,
         &blueIntensityTextField},
    };
    for (int r = 0; r < 3; ++r) {
        colours->addWidget(label(rows[r].text, rows[r].labelName, GroupBox15), r, 0);
        *rows[r].slider = slider(rows[r].sliderName, GroupBox15, 0, 100, 50);
        colours->addWidget(*rows[r].slider, r, 1);
        *rows[r].field = readOnly(rows[r].fieldName, GroupBox15, QStringLiteral("50"));
        (*rows[r].field)->setFixedWidth(40);
        colours->addWidget(*rows[r].field, r, 2);
        colours->addWidget(label("%", rows[r].percentName, GroupBox15), r, 3);
    }
    colours->addWidget(label("Predefined", "TextLabel4_2", GroupBox15), 3, 0);
    ligPredefinedComboBox = combo("ligPredefinedComboBox", GroupBox15, {"Red", "Green", "Blue", "Grey"});
    normalInside(GroupBox15);
    // normalInside() has just replaced the italic font that combo() set, so it is put back here.
    QFont italic = ligPredefinedComboBox->font();
    italic.setItalic(true);
    ligPredefinedComboBox->setFont(italic);
    colours->addWidget(ligPredefinedComboBox, 3, 1, 1, 3);
    grid->addWidget(GroupBox15, 0, 2, 2, 1);
    tabWidget->addTab(Widget9, tr3("Lighting"));

    connect(ligSwitchToggleButton, &QToolButton::toggled, this, &Options3DDialog::ligLightBulbSwitch);
    connect(ligBrightnessDial, &QDial::valueChanged, this, &Options3DDialog::ligLighBulbBrightness);
    // The array index is the bulb number, matching bulbButtons. The buttons are connected through
    // clicked, not toggled, because a press is to select a bulb even though it also flips the
    // button's checked state.
    void (Options3DDialog::*bulbSlots[8])() = {
        &Options3DDialog::ligLightBulbs0, &Options3DDialog::ligLightBulbs1, &Options3DDialog::ligLightBulbs2,
        &Options3DDialog::ligLightBulbs3, &Options3DDialog::ligLightBulbs4, &Options3DDialog::ligLightBulbs5,
        &Options3DDialog::ligLightBulbs6, &Options3DDialog::ligLightBulbs7};
    for (int bulb = 0; bulb < 8; ++bulb)
        connect(bulbButtons[bulb], &QToolButton::clicked, this, bulbSlots[bulb]);
    connect(ligShadingCheckBox, &QCheckBox::toggled, this, &Options3DDialog::ligShading);
    connect(ligShininessCheckBox, &QCheckBox::toggled, this, &Options3DDialog::ligShininess);
    connect(ligRedSlider, &QSlider::valueChanged, this, &Options3DDialog::ligRedComponent);
    connect(ligGreenSlider, &QSlider::valueChanged, this, &Options3DDialog::ligGreenComponent);
    connect(ligBlueSlider, &QSlider::valueChanged, this, &Options3DDialog::ligBlueComponent);
    // activated reports a choice made by the user and stays silent on setCurrentIndex(). The code
    // can therefore show a preset name while filling the page without moving the colour sliders to
    // that preset.
    connect(ligPredefinedComboBox, &QComboBox::activated, this, &Options3DDialog::ligPredefinedCheckBox);
}

// Changes on this page reach the record and are announced as they are made, so it needs no Apply
// button; changedTabPage() hides the button here.
void Options3DDialog::buildPointsPage()
{
    tab = named(new QWidget, "tab");
    auto* grid = new QGridLayout(tab);
    grid->setContentsMargins(6, 6, 6, 6);
    GroupBox38 = group("Sub-draw", "GroupBox38", tab,
                       "Density of scanned data points as drawn in the 3D Modelling Window.");
    auto* sub = new QHBoxLayout(GroupBox38);
    pointSubDrawCheckBox = named(new QCheckBox(GroupBox38), "pointSubDrawCheckBox");
    sub->addWidget(pointSubDrawCheckBox);
    sub->addWidget(label("Factor", "TextLabel19", GroupBox38));
    poinComboBoxFactor = combo("poinComboBoxFactor", GroupBox38, {"2", "4", "8", "16", "32", "64"});
    sub->addWidget(poinComboBoxFactor);
    grid->addWidget(GroupBox38, 0, 0);

    GroupBox16 = group("Points Options", "GroupBox16", tab,
                       "Describes how scanned data points will be shown in the 3D Modelling Window.");
    auto* points = new QGridLayout(GroupBox16);
    points->addWidget(label("Display Mode", "TextLabel1", GroupBox16), 0, 0);
    pointDisplayComboBox = combo("pointDisplayComboBox", GroupBox16, {"Scatter", "Polyline", "Mesh"});
    points->addWidget(pointDisplayComboBox, 0, 1);
    points->addWidget(label("Colour", "TextLabel1_4", GroupBox16), 1, 0);
    pointColourComboBox = combo("pointColourComboBox", GroupBox16,
                                {"Intensity", "Range", "Red", "Green", "Blue", "Black", "White", "Cyan", "Yellow",
                                 "Magenta"});
    points->addWidget(pointColourComboBox, 1, 1);
    points->addWidget(label("Point Size", "TextLabel1_2", GroupBox16), 2, 0);
    pointSizeComboBox = combo("pointSizeComboBox", GroupBox16, {"1", "2", "3", "4", "5"});
    points->addWidget(pointSizeComboBox, 2, 1);
    grid->addWidget(GroupBox16, 0, 1);
    // Just labels and check boxes get the plain font, so the combo boxes keep the italics that
    // combo() gave them and need no repair afterwards.
    for (QGroupBox* g : {GroupBox38, GroupBox16}) {
        QFont normal = g->font();
        normal.setBold(false);
        for (QLabel* l : g->findChildren<QLabel*>())
            l->setFont(normal);
        for (QCheckBox* c : g->findChildren<QCheckBox*>())
            c->setFont(normal);
    }
    tabWidget->addTab(tab, tr3("Points"));

    connect(pointSubDrawCheckBox, &QCheckBox::toggled, this, &Options3DDialog::pointSubDrawChange);
    connect(poinComboBoxFactor, &QComboBox::activated, this, &Options3DDialog::pointSubDrawFactor);
    connect(pointDisplayComboBox, &QComboBox::activated, this, &Options3DDialog::pointDisplayMode);
    connect(pointColourComboBox, &QComboBox::activated, this, &Options3DDialog::pointColour);
    connect(pointSizeComboBox, &QComboBox::activated, this, &Options3DDialog::pointPointSize);
}

void Options3DDialog::buildEyePage()
{
    tab_2 = named(new QWidget, "tab_2");
    auto* grid = new QGridLayout(tab_2);
    grid->setContentsMargins(6, 6, 6, 6);
    GroupBox19 = group("Eye Position Storage Banks", "GroupBox19", tab_2);
    auto* banks = new QGridLayout(GroupBox19);
    banks->addWidget(label("Starting Position", "TextLabel7_2", GroupBox19), 0, 0);
    eyeStoButtonRestore = named(new QPushButton(tr3("Recall"), GroupBox19), "eyeStoButtonRestore");
    eyeStoButtonRestore->setToolTip(tr3("Jumps to the initial position when the model was first loaded."));
    banks->addWidget(eyeStoButtonRestore, 0, 1);
    const char* bankLabels[4][2] = {{"Position A", "TextLabel4"}, {"Position B", "TextLabel5"}, {"Position C", "TextLabel6"}, {"Position D", "TextLabel7"}};
    const char* bankNames[4] = {"eyeBank1ComboBox", "eyeBank2ComboBox", "eyeBank3ComboBox", "eyeBank4ComboBox"};
    // Box k belongs to storage bank k + 1. Bank 0 is the starting position and has no box of its
    // own, just the Recall button above, so it cannot be overwritten from this page.
    for (int k = 0; k < 4; ++k) {
        banks->addWidget(label(bankLabels[k][0], bankLabels[k][1], GroupBox19), k + 1, 0);
        eyeBankComboBoxes[k] = combo(bankNames[k], GroupBox19, {"Store", "Recall"});
        eyeBankComboBoxes[k]->setToolTip(
            tr3("For convenience, up to four arbitrary eye positions may be memorized.\nPer bank, select 'Store' "
                "to store the current position, and 'Recall' to retrieve."));
        banks->addWidget(eyeBankComboBoxes[k], k + 1, 1);
    }
    grid->addWidget(GroupBox19, 0, 0);

    GroupBox20 = group("Eye Position", "GroupBox20", tab_2, "Position of the eye within the 3D Modelling Window.");
    auto* eye = new QGridLayout(GroupBox20);
    struct Axis {
        const char *text, *labelName, *fieldName, *unitsName;
        QLineEdit** field;
        QLabel** units;
    };
    const Axis axes[3] = {
        {"X", "TextLabel8", "eyePosXTextField", "eyePosXTextFieldUnits", &eyePosXTextField, &eyePosXTextFieldUnits},
        {"Y", "TextLabel8_3", "eyePosYTextField", "eyePosYTextFieldUnits", &eyePosYTextField,
         &eyePosYTextFieldUnits},
        {"Z", "TextLabel8_2", "eyePosZTextField", "eyePosZTextFieldUnits", &eyePosZTextField,
         &eyePosZTextFieldUnits},
    };
    for (int a = 0; a < 3; ++a) {
        eye->addWidget(label(axes[a].text, axes[a].labelName, GroupBox20), a, 0);
        *axes[a].field = named(new QLineEdit(GroupBox20), axes[a].fieldName);
        eye->addWidget(*axes[a].field, a, 1);
        *axes[a].units = label("mm", axes[a].unitsName, GroupBox20);
        eye->addWidget(*axes[a].units, a, 2);
    }
    eyePosButtonGo = named(new QPushButton(tr3("Jump to this Position"), GroupBox20), "eyePosButtonGo");
    eyePosButtonGo->setToolTip(tr3("Jumps to the eye position described by the X, Y, Z fields above."));
    eyePosButtonGet = named(new QPushButton(tr3("Get Current Position"), GroupBox20), "eyePosButtonGet");
    eyePosButtonGet->setToolTip(tr3("Update the X, Y, Z fields above with the current eye position."));
    eye->addWidget(eyePosButtonGo, 3, 0, 1, 3);
    eye->addWidget(eyePosButtonGet, 4, 0, 1, 3);
    normalInside(GroupBox19);
    normalInside(GroupBox20);
    grid->addWidget(GroupBox20, 0, 1);
    tabWidget->addTab(tab_2, tr3("Eye Position"));

    connect(eyeStoButtonRestore, &QPushButton::clicked, this, &Options3DDialog::eyeRecallStartingPosition);
    connect(eyeBankComboBoxes[0], &QComboBox::activated, this, &Options3DDialog::eyeBankACheckBox);
    connect(eyeBankComboBoxes[1], &QComboBox::activated, this, &Options3DDialog::eyeBankBCheckBox);
    connect(eyeBankComboBoxes[2], &QComboBox::activated, this, &Options3DDialog::eyeBankCCheckBox);
    connect(eyeBankComboBoxes[3], &QComboBox::activated, this, &Options3DDialog::eyeBankDCheckBox);
    // Each field filters its own typing, but Enter in any one of them applies all three
    // coordinates together, because a position is stored as a whole.
    connect(eyePosXTextField, &QLineEdit::textChanged, this, &Options3DDialog::eyePosXChange);
    connect(eyePosYTextField, &QLineEdit::textChanged, this, &Options3DDialog::eyePosYChange);
    connect(eyePosZTextField, &QLineEdit::textChanged, this, &Options3DDialog::eyePosZChange);
    connect(eyePosXTextField, &QLineEdit::returnPressed, this, &Options3DDialog::eyePosXApply);
    connect(eyePosYTextField, &QLineEdit::returnPressed, this, &Options3DDialog::eyePosYApply);
    connect(eyePosZTextField, &QLineEdit::returnPressed, this, &Options3DDialog::eyePosZApply);
    connect(eyePosButtonGo, &QPushButton::clicked, this, &Options3DDialog::eyeJumpToPosition);
    connect(eyePosButtonGet, &QPushButton::clicked, this, &Options3DDialog::eyeGetCurrentPosition);
}

// Inputs are on the left, and on the right are read-only figures that a fit fills in through
// showFitStatistics(). The sliders echo their value in a small field beside them and reach the
// record when Apply is pressed.
void Options3DDialog::buildFittingPage()
{
    tab_3 = named(new QWidget, "tab_3");
    auto* grid = new QGridLayout(tab_3);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);

    auto* robust = group("Robust Fitting", "GroupBox32", tab_3);
    auto* r = new QGridLayout(robust);
    r->addWidget(label("Outlier Threshold", "TextLabel11", robust), 0, 0);
    fitOutlierBox = named(new QLineEdit(robust), "fitOutlierBox");
    fitOutlierBox->setToolTip(
        tr3("The maximum threshold distance describing those data points used for fitting (0.0001 to 1000.0 m)."));
    r->addWidget(fitOutlierBox, 0, 1);
    fitOutlierUnisTextField = label("mm", "fitOutlierUnisTextField", robust);
    r->addWidget(fitOutlierUnisTextField, 0, 2);
    r->addWidget(label("Max. of Outliers", "TextLabel11_2", robust), 1, 0);
    fitSliderOutlier = slider("fitSliderOutlier", robust, 1, 50, 30);
    fitSliderOutlier->setToolTip(tr3("The maximum fraction of data points rejected as noise (1 to 50 %)."));
    r->addWidget(fitSliderOutlier, 1, 1);
    fitOuliersTextField = readOnly("fitOuliersTextField", robust, QStringLiteral("30"));
    fitOuliersTextField->setFixedWidth(40);
    r->addWidget(fitOuliersTextField, 1, 2);
    r->addWidget(label("%", "percentSignLabel2", robust), 1, 3);
    r->addWidget(label("Min. of Inliers", "TextLabel11_3", robust), 2, 0);
    fitSliderInlier = slider("fitSliderInlier", robust, 30, 100, 50);
    fitSliderInlier->setToolTip(tr3("The minimum fraction of data points allowed when making a fit (30 to 100 %)."));
    r->addWidget(fitSliderInlier, 2, 1);
    fitInliersTextField = readOnly("fitInliersTextField", robust, QStringLiteral("50"));
    fitInliersTextField->setFixedWidth(40);
    r->addWidget(fitInliersTextField, 2, 2);
    r->addWidget(label("%", "percentSignLabel3", robust), 2, 3);
    normalInside(robust);
    grid->addWidget(robust, 0, 0);

    auto* cloud = group("Cloud Usage", "GroupBox47", tab_3);
    auto* c = new QGridLayout(cloud);
    TextLabel13 = label("Percentage of Cloud Usage", "TextLabel13", cloud);
    c->addWidget(TextLabel13, 0, 0, 1, 3);
    auto* line = named(new QFrame(cloud), "Line1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    c->addWidget(line, 1, 0, 1, 3);
    fitCloudUsageSlider = slider("fitCloudUsageSlider", cloud, 1, 100, 67);
    c->addWidget(fitCloudUsageSlider, 2, 0);
    fitCloudUsageTextField = readOnly("fitCloudUsageTextField", cloud, QStringLiteral("67"));
    fitCloudUsageTextField->setFixedWidth(40);
    c->addWidget(fitCloudUsageTextField, 2, 1);
    c->addWidget(label("%", "percentSignLabel1", cloud), 2, 2);
    // The cloud usage control is shown greyed out and cannot be moved by the user. Code still sets
    // its value through setFitCloudUsage(), and fittingApply() still reads it.
    TextLabel13->setEnabled(false);
    fitCloudUsageSlider->setEnabled(false);
    fitCloudUsageTextField->setEnabled(false);
    // As with the colour rows, the address of the member is part of the table, so that the loop
    // fills the four pointers. The results start on grid row 3, under the slider.
    struct Output {
        const char *text, *labelName, *fieldName, *tip;
        QLineEdit** field;
    };
    const Output outputs[4] = {
        {"Points in Cloud", "TextLabel12_3", "fitPointsInCloudOutputTextField",
         "Number of data points in the cloud (read only).", &fitPointsInCloudOutputTextField},
        {"No. Points Used", "TextLabel12_3_2", "fitNumPointsUsedOutputTextField",
         "Number of data points used for fitting (read only).", &fitNumPointsUsedOutputTextField},
        {"% Points Used", "TextLabel12_3_2_2", "fitPercetPointsUsedOutputTextField",
         "Percentage of data points used for fitting (read only).", &fitPercetPointsUsedOutputTextField},
        {"Residual Error", "TextLabel12_3_2_2_2", "fitResidualErrorOutputTextField",
         "Residual error of accepted points (read only).", &fitResidualErrorOutputTextField},
    };
    for (int k = 0; k < 4; ++k) {
        c->addWidget(label(outputs[k].text, outputs[k].labelName, cloud), 3 + k, 0);
        *outputs[k].field = readOnly(outputs[k].fieldName, cloud);
        (*outputs[k].field)->setToolTip(tr3(outputs[k].tip));
        c->addWidget(*outputs[k].field, 3 + k, 1, 1, 2);
    }
    normalInside(cloud);
    grid->addWidget(cloud, 0, 1, 2, 1);

    auto* iterative = group("Iterative Fitting", "GroupBox33", tab_3);
    auto* it = new QGridLayout(iterative);
    it->addWidget(label("Max. number of Iterations", "TextLabel12", iterative), 0, 0);
    fitIterationBox = named(new QLineEdit(iterative), "fitIterationBox");
    fitIterationBox->setToolTip(tr3("Max. number of iterations that will be performed when fitting (1 to 1000)."));
    it->addWidget(fitIterationBox, 0, 1);
    it->addWidget(label("Convergence Threshold", "TextLabel12_2", iterative), 1, 0);
    fitConvergenceBox = named(new QLineEdit(iterative), "fitConvergenceBox");
    fitConvergenceBox->setToolTip(tr3("Convergence threshold factor used when fitting (0.0001 to 0.9999)."));
    it->addWidget(fitConvergenceBox, 1, 1);
    normalInside(iterative);
    grid->addWidget(iterative, 1, 0);
    tabWidget->addTab(tab_3, tr3("Fitting"));

    connect(fitOutlierBox, &QLineEdit::textChanged, this, &Options3DDialog::fitOutlierThreshChange);
    connect(fitOutlierBox, &QLineEdit::returnPressed, this, &Options3DDialog::fitOutlierThreshApply);
    connect(fitSliderOutlier, &QSlider::valueChanged, this, &Options3DDialog::fitOutliersMaxSlider);
    connect(fitSliderInlier, &QSlider::valueChanged, this, &Options3DDialog::fitInliersMinSlider);
    connect(fitCloudUsageSlider, &QSlider::valueChanged, this, &Options3DDialog::fitCloudUsage);
    connect(fitIterationBox, &QLineEdit::textChanged, this, &Options3DDialog::fitIterationsNumberChange);
    connect(fitIterationBox, &QLineEdit::returnPressed, this, &Options3DDialog::fitIterationsNumberApply);
    connect(fitConvergenceBox, &QLineEdit::textChanged, this, &Options3DDialog::fitConvergenceThreshChange);
    connect(fitConvergenceBox, &QLineEdit::returnPressed, this, &Options3DDialog::fitConvergenceThreshApply);
}

// A single read-only text page. While it is in front the two buttons below change their names and
// meaning to saving and erasing its contents.
void Options3DDialog::buildOutputPage()
{
    tab_4 = named(new QWidget, "tab_4");
    auto* grid = new QGridLayout(tab_4);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    outputPage = named(new QTextEdit(tab_4), "outputPage");
    outputPage->setReadOnly(true);
    outputPage->setAcceptRichText(true);
    grid->addWidget(outputPage, 0, 0);
    tabWidget->addTab(tab_4, tr3("Output"));
}

void Options3DDialog::buildMeshingPage()
{
    tab_5 = named(new QWidget, "tab_5");
    auto* grid = new QGridLayout(tab_5);
    grid->setContentsMargins(6, 6, 6, 6);
    auto* general = group("General Parameters", "GroupBox35", tab_5);
    auto* g = new QGridLayout(general);
    TextLabel11_4 = label("Grain Size", "TextLabel11_4", general);
    g->addWidget(TextLabel11_4, 0, 0);
    meshGrainSizeTextField = named(new QLineEdit(general), "meshGrainSizeTextField");
    meshGrainSizeTextField->setToolTip(tr3("Grain size (0.0001 to 1000.0 m)."));
    g->addWidget(meshGrainSizeTextField, 0, 1);
    meshGrainSizeUnitsTextField = label("mm", "meshGrainSizeUnitsTextField", general);
    g->addWidget(meshGrainSizeUnitsTextField, 0, 2);
    meshGrainSizeAutoCheckBox = named(new QCheckBox(tr3("Automatic"), general), "meshGrainSizeAutoCheckBox");
    meshGrainSizeAutoCheckBox->setToolTip(tr3("Enable this for automatic determination of grain size."));
    g->addWidget(meshGrainSizeAutoCheckBox, 0, 3);
    g->addWidget(label("Noise Factor", "TextLabel2_3_2", general), 1, 0);
    // The field is read-only and changes by its arrows, so meshNoiseFactorStep() can keep it
    // between 0.5 and 2.0 without a filter on typing.
    meshNoiseFactorTextField = readOnly("meshNoiseFactorTextField", general, QStringLiteral("1.2"));
    meshNoiseFactorTextField->setToolTip(tr3("Noise factor aka Neighbourhood Count (0.5 to 2.0)."));
    g->addWidget(meshNoiseFactorTextField, 1, 1);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    meshNoiseFactorUpArrow = arrow("meshNoiseFactorUpArrow", general, Qt::UpArrow);
    meshNoiseFactorDownArrow = arrow("meshNoiseFactorDownArrow", general, Qt::DownArrow);
    arrows->addWidget(meshNoiseFactorUpArrow);
    arrows->addWidget(meshNoiseFactorDownArrow);
    g->addLayout(arrows, 1, 2);
    normalInside(general);
    grid->addWidget(general, 0, 0, 1, 2);

    GroupBox36 = group("Decimation", "GroupBox36", tab_5, "The percentage reduction when decimating (1 to 50 %).");
    auto* d = new QGridLayout(GroupBox36);
    d->addWidget(label("Reduction", "TextLabel11_2_2", GroupBox36), 0, 0);
    meshReductionSlider = slider("meshReductionSlider", GroupBox36, 1, 50, 30);
    d->addWidget(meshReductionSlider, 0, 1);
    meshRedutionTextField = readOnly("meshRedutionTextField", GroupBox36, QStringLiteral("30"));
    meshRedutionTextField->setFixedWidth(40);
    d->addWidget(meshRedutionTextField, 0, 2);
    d->addWidget(label("%", "percentSignLabel7", GroupBox36), 0, 3);
    normalInside(GroupBox36);
    grid->addWidget(GroupBox36, 1, 0);

    auto* optimisation = group("Optimisation", "GroupBox37", tab_5);
    auto* o = new QGridLayout(optimisation);
    meshCheckBoxOptimisation = named(new QCheckBox(optimisation), "meshCheckBoxOptimisation");
    o->addWidget(meshCheckBoxOptimisation, 0, 0, 2, 1);
    TextLabel17 = label("Accuracy", "TextLabel17", optimisation);
    o->addWidget(TextLabel17, 0, 1);
    meshAccuracySpinBox = named(new QSpinBox(optimisation), "meshAccuracySpinBox");
    meshAccuracySpinBox->setRange(0, 10);
    meshAccuracySpinBox->setValue(8);
    meshAccuracySpinBox->setToolTip(tr3("Increasing the accuracy value results in a higher fidelity mesh (0 to 10). "
                                        "NB. greater accuracy may slow the drawing."));
    o->addWidget(meshAccuracySpinBox, 0, 2);
    TextLabel18 = label("No. Iterations", "TextLabel18", optimisation);
    o->addWidget(TextLabel18, 1, 1);
    meshNumIterationsSpinBox = named(new QSpinBox(optimisation), "meshNumIterationsSpinBox");
    meshNumIterationsSpinBox->setRange(1, 4);
    meshNumIterationsSpinBox->setValue(2);
    meshNumIterationsSpinBox->setToolTip(
        tr3("The number of times each mesh is optimised (1 to 4). NB. more iterations may slow the drawing."));
    o->addWidget(meshNumIterationsSpinBox, 1, 2);
    // The optimisation box starts unchecked, and these four have to match it, because toggled is
    // sent on a change and not for the state a box begins with.
    for (QWidget* w : {static_cast<QWidget*>(TextLabel17), static_cast<QWidget*>(meshAccuracySpinBox),
                       static_cast<QWidget*>(TextLabel18), static_cast<QWidget*>(meshNumIterationsSpinBox)})
        w->setEnabled(false);
    normalInside(optimisation);
    grid->addWidget(optimisation, 1, 1);
    tabWidget->addTab(tab_5, tr3("Meshing"));

    connect(meshGrainSizeTextField, &QLineEdit::textChanged, this, &Options3DDialog::meshGrainSizeChanged);
    connect(meshGrainSizeTextField, &QLineEdit::returnPressed, this, &Options3DDialog::meshGrainSizeApply);
    // Keeps the manual grain size greyed out while the size is found automatically. It hangs on
    // toggled, so it also follows when the code sets the box; blocking the signal while a page is
    // filled would leave the old enabled state.
    connect(meshGrainSizeAutoCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        meshGrainSizeTextField->setEnabled(!on);
        meshGrainSizeUnitsTextField->setEnabled(!on);
        TextLabel11_4->setEnabled(!on);
    });
    connect(meshGrainSizeAutoCheckBox, &QCheckBox::toggled, this, &Options3DDialog::meshGrainSizeAutomatic);
    connect(meshNoiseFactorUpArrow, &QToolButton::clicked, this, &Options3DDialog::meshNoiseFactorUp);
    connect(meshNoiseFactorDownArrow, &QToolButton::clicked, this, &Options3DDialog::meshNoiseFactorDown);
    connect(meshReductionSlider, &QSlider::valueChanged, this, &Options3DDialog::meshDecimation);
    // Optimisation and decimation exclude each other on the page: ticking the box enables accuracy
    // and iterations and greys out the whole decimation group, and clearing it does the reverse.
    connect(meshCheckBoxOptimisation, &QCheckBox::toggled, this, [this](bool on) {
        TextLabel17->setEnabled(on);
        meshAccuracySpinBox->setEnabled(on);
        TextLabel18->setEnabled(on);
        meshNumIterationsSpinBox->setEnabled(on);
        GroupBox36->setEnabled(!on);
    });
    connect(meshAccuracySpinBox, &QSpinBox::valueChanged, this, &Options3DDialog::meshOptimisationAccuracy);
    connect(meshNumIterationsSpinBox, &QSpinBox::valueChanged, this,
            &Options3DDialog::meshOptimisationNumIterations);
}

void Options3DDialog::buildMiscellaneousPage()
{
    tab_6 = named(new QWidget, "tab_6");
    auto* outer = new QVBoxLayout(tab_6);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* other = group("Other Parameters", "GroupBoxTab6", tab_6);
    auto* g = new QGridLayout(other);
    g->addWidget(label("Registration Threshold", "TextLabelTab6", other), 0, 0);
    regThreshField = named(new QLineEdit(QStringLiteral("0.003"), other), "regThreshField");
    g->addWidget(regThreshField, 0, 1);
    regThreshAngular = named(new QCheckBox(tr3("Angular"), other), "regThreshAngular");
    g->addWidget(regThreshAngular, 0, 2);
    g->addWidget(label("System Translation", "TextLabelTab7", other), 1, 0);
    sysTransField = named(new QLineEdit(QStringLiteral("999999"), other), "sysTransField");
    g->addWidget(sysTransField, 1, 1, 1, 2);
    normalInside(other);
    outer->addWidget(other);
    outer->addStretch();
    tabWidget->addTab(tab_6, tr3("Miscellaneous"));
    // Just the typing filter is connected for this field. Neither Enter nor the angular box stores
    // anything here; both values reach the record through miscellaneousApply().
    connect(regThreshField, &QLineEdit::textChanged, this, &Options3DDialog::regThreshChanged);
}

// ---------------------------------------------------------------- frame

void Options3DDialog::setTitle(const char* name)
{
    // A null name is taken as an empty one, so baseName() is not handed a null pointer. The suffix
    // tells this window from others that show the same name.
    if (frame)
        frame->setTitle(QString::fromLocal8Bit(baseName(name ? name : "")) + " [options]");
}

void Options3DDialog::setBorderColour(int colour)
{
    if (frame)
        frame->setBorderColour(colour);
}

// Returns 0 with or without a frame, so the result does not tell whether anything was shown.
// moveIntoWorkspaceView() comes last, when the frame has been restored.
int Options3DDialog::showFrame()
{
    if (!frame)
        return 0;
    frame->activateButton();
    frame->restoreAndShow();
    moveIntoWorkspaceView(frame);
    return 0;
}

// Hides the frame and with it the dialog. Nothing is destroyed, so the fields keep their text and
// activate() can bring the same window back.
void Options3DDialog::dismiss()
{
    if (frame)
        frame->hide();
}

void Options3DDialog::activate()
{
    if (!frame)
        return;
    frame->activateButton();
    frame->show();
}

// Goes through the frame, because hiding just this widget would leave an empty frame on the
// screen.
void Options3DDialog::hide() { dismiss(); }

// An index outside the range changes nothing but still returns the number of pages, so a caller
// can pass -1 to ask for the count, which is nine. The index itself is not altered, although it is
// taken by reference.
int Options3DDialog::setCurrentPage(int& index)
{
    const int count = tabWidget->count();
    if (index >= 0 && index < count)
        tabWidget->setCurrentIndex(index);
    return count;
}

// Refills all pages from the owner, which discards anything typed but not yet applied.
void Options3DDialog::refresh()
{
    if (owner)
        populateFields(owner);
}

// Returns -2 for a null record and otherwise the first answer that is not 0, leaving the remaining
// pages unfilled. options3DPromptBox() takes any such answer as a reason not to open the window.
int Options3DDialog::populateFields(Options3D* record)
{
    if (!record)
        return -2;
    if (globalOptionsStandardsTab1)
        globalOptionsStandardsTab1->refill();
    // Each page has one filling method with the same signature, so a new page joins by adding its
    // method to this table. Out-of-range values do not stop the filling: the methods correct them,
    // report them and answer 0.
    int (Options3DDialog::*fills[])(Options3D*) = {
        &Options3DDialog::controlPopulateFields, &Options3DDialog::lightingPopulateFields,
        &Options3DDialog::pointsPopulateFields, &Options3DDialog::eyePopulateFields,
        &Options3DDialog::fittingPopulateFields, &Options3DDialog::setOutputText,
        &Options3DDialog::meshingPopulateFields, &Options3DDialog::miscellaneousPopulateFields};
    for (auto fill : fills)
        if (const int answer = (this->*fill)(record))
            return answer;
    return 0;
}

// Fits the two buttons to the page in front. Only labels and visibility change here; apply() and
// restoreDefaults() look at the current page themselves, so a new meaning for a button has to be
// added there as well.
void Options3DDialog::changedTabPage(int index)
{
    if (index == Points) {
        opt3DbuttonApply->setVisible(false);
        opt3DButtonDefaults->setText(tr3("Restore Defaults"));
    } else if (index == Output) {
        opt3DbuttonApply->setVisible(true);
        opt3DbuttonApply->setText(tr3("Save contents"));
        opt3DButtonDefaults->setText(tr3("Erase Contents"));
    } else {
        opt3DbuttonApply->setVisible(true);
        opt3DbuttonApply->setText(tr3("Apply"));
        opt3DButtonDefaults->setText(tr3("Restore Defaults"));
    }
}

// This test of the owner covers the page methods called below, several of which use the pointer
// without testing it. Pages that are not named, such as Standards, take the default branch and
// nothing happens.
void Options3DDialog::apply()
{
    if (!owner)
        return;
    switch (tabWidget->currentIndex()) {
    case Control: controlApply(); break;
    case Lighting: lightingApply(); break;
    case EyePosition:
        applyEyePosition();
        owner->eyePositionContentsChanged();
        break;
    case Fitting: fittingApply(); break;
    case Output: saveContents(); break;
    case Meshing: meshingApply(); break;
    case Miscellaneous: miscellaneousApply(); break;
    default: break;
    }
}

// On the eye page the default is the starting position held in bank 0. On the output page the text
// is erased from the window, while the outputText of the record is left alone.
void Options3DDialog::restoreDefaults()
{
    if (!owner)
        return;
    // Setting a check box runs its slot, which would tell the owner of every single change. With
    // the flag up the slots store without notifying, and the page method notifies once at its end.
    suppressNotify = true;
    switch (tabWidget->currentIndex()) {
    case Control: controlDefaults(); break;
    case Lighting: lightingDefaults(); break;
    case Points: pointsDefaults(); break;
    case EyePosition: recallEyeBank(0); break;
    case Fitting: fittingDefaults(); break;
    case Output: outputPage->clear(); break;
    case Meshing: meshingDefaults(); break;
    default: break;
    }
    suppressNotify = false;
}

// ---------------------------------------------------------------- fields

void Options3DDialog::writeField(QLineEdit* field, Field which, const QString& text)
{
    // The text is the value in force: it becomes the last valid text before
    // the change rule sees it, so the rule accepts it as it stands.
    lastValidText[which] = text;
    // Text written by the code must not run the typing filter, so signals are blocked. The earlier
    // state is put back instead of a plain false, so a block set by a caller outlives this call.
    const bool blocked = field->blockSignals(true);
    field->setText(text);
    field->blockSignals(blocked);
}

// The record keeps lengths in metres, and filterUnits() makes the text from them. The fields
// written here are read back with the length flag set, so writing and reading have to stay in
// step.
void Options3DDialog::writeLength(QLineEdit* field, Field which, double metres)
{
    writeField(field, which, QString::fromLatin1(filterUnits(metres, false)));
}

// Each field has its own slot in lastValidText, handed over by address so that the filter can
// consult and update it. The index therefore has to belong to the field passed with it.
void Options3DDialog::change(QLineEdit* field, Field which, bool isLength)
{
    numberInputChangeFirewall(field, &lastValidText[which], isLength);
}

// ---------------------------------------------------------------- Control

int Options3DDialog::setConClippingStep(double metres)
{
    // A step of 0 would make the arrows do nothing, and it comes out as 0.001 with a message.
    // Unlike the near and far setters this one also stores the value in the owner, so a corrected
    // step goes back into the record.
    const double value = clamped(metres, 0.001, 1000.0);
    if (value != metres)
        statusf("INVALID Clipping step size = %f (resetting to %f)", metres, value);
    if (owner)
        owner->deltaIncrement = value;
    writeLength(conStepSizeTextField, StepField, value);
    return 0;
}

// Writes the field and leaves the record alone, so it can show a value that the view already has.
// Anything below 0.001 is raised to 0.001 and reported; there is no upper limit.
void Options3DDialog::setConNearClipping(double metres)
{
    const double value = metres < 0.001 ? 0.001 : metres;
    if (value != metres)
        statusf("INVALID Near clipping = %f (resetting to %f)", metres, value);
    writeLength(conClipNearTextField, NearField, value);
}

void Options3DDialog::setConFarClipping(double metres)
{
    const double value = metres < 0.001 ? 0.001 : metres;
    if (value != metres)
        statusf("INVALID Far clipping = %f (resetting to %f)", metres, value);
    writeLength(conClipFarTextField, FarField, value);
}

// The sensitivity is a plain number, so it is printed directly and not through the length
// conversion. Four decimals are just enough to show the lower limit of 0.0001.
int Options3DDialog::setDeltaInc(double value)
{
    const double v = clamped(value, 0.0001, 10000.0);
    if (v != value)
        statusf("INVALID Flying sensitivity = %f (resetting to %f)", value, v);
    writeField(conFlySensTextField, FlyingField, printed("%.4f", v));
    return 0;
}

// Checks the wanted button and lets the button group clear the other. Nothing is done if the
// choice already stands. The flag is put back to its earlier value and not to false, because
// restoreDefaults() calls this with the flag already raised.
void Options3DDialog::setFastDrawing(bool lowDetail)
{
    const bool was = suppressNotify;
    suppressNotify = true;
    if (lowDetail != conPolygonRenderLow->isChecked())
        (lowDetail ? conPolygonRenderLow : conPolygonRenderHigh)->setChecked(true);
    suppressNotify = was;
}

// If the state changes, conRedRearFaces() still runs and stores it in the owner; the flag holds
// back just the notification. setAxesOn() works the same way.
void Options3DDialog::setEnableBackFace(bool on)
{
    const bool was = suppressNotify;
    suppressNotify = true;
    conRedRearFacesCheckBox->setChecked(on);
    suppressNotify = was;
}

void Options3DDialog::setAxesOn(bool on)
{
    const bool was = suppressNotify;
    suppressNotify = true;
    conCoordinateAxesCheckBox->setChecked(on);
    suppressNotify = was;
}

// Makes the record the owner before touching any control, because the slots that run on the way
// write to the owner and would otherwise reach an earlier record.
int Options3DDialog::controlPopulateFields(Options3D* record)
{
    owner = record;
    suppressNotify = true;
    setConNearClipping(record->getOglClassNearr());
    setConFarClipping(record->getOglClassFarr());
    setConClippingStep(record->deltaIncrement);
    // The two flags may come from a stored record holding any byte.
    unsigned char fast = 0, axes = 0;
    // In C++ a bool that holds a byte other than 0 or 1 must not be read as a bool, so the raw
    // byte is copied out and tested as a number. A byte of 7 is reported and then treated as 1.
    std::memcpy(&fast, &record->facetFlag, 1);
    std::memcpy(&axes, &record->showAxesCopy, 1);
    if (fast > 1) {
        statusf("INVALID fast drawing value = %d (resetting to 1, i.e. low detail polygons)", fast);
        fast = 1;
    }
    if (axes > 1) {
        statusf("INVALID coordinate axes value = %d (resetting to 1, i.e. show coordinate axes)", axes);
        axes = 1;
    }
    setFastDrawing(fast != 0);
    setDeltaInc(record->getOglClassDeltaInc());
    setEnableBackFace(record->viewChangeFlag);
    setAxesOn(axes != 0);
    // A window for a single scan has no choice of coordinate axes, so the group is greyed out
    // there.
    GroupBox2_2->setEnabled(!record->singleScanWindow);
    suppressNotify = false;
    updateUnitsWidgets(conClippingPlanesNearUnits);
    updateUnitsWidgets(conClippingPlanesFarUnits);
    updateUnitsWidgets(conClippingPlanesStepUnits);
    return 0;
}

// Every field follows one pattern: an accepted entry is stored, and the field is then rewritten
// from the owner. A refused entry thus falls back to the value in force, and the other fields are
// still applied. The limit of 1e100 stands for no practical upper bound.
void Options3DDialog::controlApply()
{
    double value = 0;
    if (numberInputApplyFirewall(conClipNearTextField, true, &value, 0.001, 1e100) == 0)
        owner->setOglClassNearr(value);
    writeLength(conClipNearTextField, NearField, owner->getOglClassNearr());
    if (numberInputApplyFirewall(conClipFarTextField, true, &value, 0.001, 1e100) == 0)
        owner->setOglClassFarr(value);
    writeLength(conClipFarTextField, FarField, owner->getOglClassFarr());
    if (numberInputApplyFirewall(conStepSizeTextField, true, &value, 0.001, 1000.0) == 0)
        owner->deltaIncrement = value;
    writeLength(conStepSizeTextField, StepField, owner->deltaIncrement);
    if (numberInputApplyFirewall(conFlySensTextField, false, &value, 0.0001, 10000.0) == 0)
        owner->setOglClassDeltaInc(value);
    writeField(conFlySensTextField, FlyingField, printed("%.4f", owner->getOglClassDeltaInc()));
    // One notification covers all four values. The argument tells the owner what changed: 1 is
    // used for typed values and clipping, 2 for polygon detail, 3 for rear faces, 4 for the axes
    // and 0 after restoring the defaults.
    owner->controlContentsChanged(1);
}

// The record holds a default beside each working value. The defaults are copied over the working
// values first, and the controls are then filled from the result, so record and page end up equal.
void Options3DDialog::controlDefaults()
{
    owner->setOglClassNearr(owner->nearClipping);
    owner->setOglClassFarr(owner->farClipping);
    owner->setOglClassDeltaInc(owner->flyingSensitivity);
    owner->deltaIncrement = owner->deltaDefault;
    owner->facetFlag = owner->fastDrawing = owner->fastDrawingDefault;
    owner->viewChangeFlag = owner->overlayFlag;
    owner->showAxesCopy = owner->showAxes;
    writeLength(conClipNearTextField, NearField, owner->getOglClassNearr());
    writeLength(conClipFarTextField, FarField, owner->getOglClassFarr());
    writeLength(conStepSizeTextField, StepField, owner->deltaIncrement);
    writeField(conFlySensTextField, FlyingField, printed("%.4f", owner->getOglClassDeltaInc()));
    setFastDrawing(owner->fastDrawingDefault);
    setEnableBackFace(owner->viewChangeFlag);
    setAxesOn(owner->showAxesCopy);
    owner->controlContentsChanged(0);
}

void Options3DDialog::conNearClippingChanged(const QString&) { change(conClipNearTextField, NearField, true); }
void Options3DDialog::conFarClippingChanged(const QString&) { change(conClipFarTextField, FarField, true); }
void Options3DDialog::conStepSizeChange(const QString&) { change(conStepSizeTextField, StepField, true); }
void Options3DDialog::conFlyingSensChange(const QString&) { change(conFlySensTextField, FlyingField, false); }

// Enter stores this one field and leaves text waiting in the other fields untouched. The rewrite
// afterwards also brings the accepted value into its standard form.
void Options3DDialog::conNearClippingApply()
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(conClipNearTextField, true, &value, 0.001, 1e100) == 0)
        owner->setOglClassNearr(value);
    writeLength(conClipNearTextField, NearField, owner->getOglClassNearr());
    owner->controlContentsChanged(1);
}

void Options3DDialog::conFarClippingApply()
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(conClipFarTextField, true, &value, 0.001, 1e100) == 0)
        owner->setOglClassFarr(value);
    writeLength(conClipFarTextField, FarField, owner->getOglClassFarr());
    owner->controlContentsChanged(1);
}

// No notification is sent, because the step is used by the arrow buttons and changes nothing in
// the picture by itself.
void Options3DDialog::conStepSizeApply()
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(conStepSizeTextField, true, &value, 0.001, 1000.0) == 0)
        owner->deltaIncrement = value;
    writeLength(conStepSizeTextField, StepField, owner->deltaIncrement);
}

void Options3DDialog::conFlyingSensApply()
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(conFlySensTextField, false, &value, 0.0001, 10000.0) == 0)
        owner->setOglClassDeltaInc(value);
    writeField(conFlySensTextField, FlyingField, printed("%.4f", owner->getOglClassDeltaInc()));
}

// Starts from the text in the field, even if it was not applied yet, so the wide limits are there
// to let any number through. With a step of 0.03 an up press takes 0.02 to 0.05, and a down press
// would give -0.01 and stops at 0.001. The record follows just when auto update is ticked.
void Options3DDialog::conNearClippingSpin(bool up)
{
    if (!owner)
        return;
    double value = 0;
    numberInputApplyFirewall(conClipNearTextField, true, &value, -1e100, 1e100);
    value = up ? value + owner->deltaIncrement : std::max(0.001, value - owner->deltaIncrement);
    writeLength(conClipNearTextField, NearField, value);
    if (conAutoUpdateCheckBox->isChecked()) {
        owner->setOglClassNearr(value);
        owner->controlContentsChanged(1);
    }
}

// Works as the near arrows do, with the same step and the same foot of 0.001.
void Options3DDialog::conFarClippingSpin(bool up)
{
    if (!owner)
        return;
    double value = 0;
    numberInputApplyFirewall(conClipFarTextField, true, &value, -1e100, 1e100);
    value = up ? value + owner->deltaIncrement : std::max(0.001, value - owner->deltaIncrement);
    writeLength(conClipFarTextField, FarField, value);
    if (conAutoUpdateCheckBox->isChecked()) {
        owner->setOglClassFarr(value);
        owner->controlContentsChanged(1);
    }
}

void Options3DDialog::conNearClippingSpinUp() { conNearClippingSpin(true); }
void Options3DDialog::conNearClippingSpinDown() { conNearClippingSpin(false); }
void Options3DDialog::conFarClippingSpinUp() { conFarClippingSpin(true); }
void Options3DDialog::conFarClippingSpinDown() { conFarClippingSpin(false); }

// Runs when the box is ticked and also when it is cleared. It moves both clipping fields into the
// record, so arrow presses made while auto update was off take effect at this point.
void Options3DDialog::conAutoUpdateClipping(bool)
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(conClipNearTextField, true, &value, 0.001, 1e100) == 0)
        owner->setOglClassNearr(value);
    writeLength(conClipNearTextField, NearField, owner->getOglClassNearr());
    if (numberInputApplyFirewall(conClipFarTextField, true, &value, 0.001, 1e100) == 0)
        owner->setOglClassFarr(value);
    writeLength(conClipFarTextField, FarField, owner->getOglClassFarr());
    if (!suppressNotify)
        owner->controlContentsChanged(1);
}

void Options3DDialog::conPolygonRendering(bool)
{
    // Both radio buttons report a change of choice; act on the second call.
    polygonSecondCall = !polygonSecondCall;
    // The flag is down between changes, so the first of the two calls raises it and leaves, and
    // the second lowers it and goes on. By then both buttons have their final state. The count is
    // kept even without an owner, or the next change would act on the wrong call.
    if (polygonSecondCall || !owner)
        return;
    owner->facetFlag = owner->fastDrawing = conPolygonRenderLow->isChecked();
    if (!suppressNotify)
        owner->controlContentsChanged(2);
}

// The value is stored whether or not notification is suppressed, which is what lets the code
// change the box and have the record follow silently.
void Options3DDialog::conRedRearFaces(bool on)
{
    if (!owner)
        return;
    owner->viewChangeFlag = on;
    if (!suppressNotify)
        owner->controlContentsChanged(3);
}

void Options3DDialog::conCoordAxes(bool on)
{
    if (!owner)
        return;
    owner->showAxesCopy = on;
    if (!suppressNotify)
        owner->controlContentsChanged(4);
}

// ---------------------------------------------------------------- Eye Position

void Options3DDialog::setEyePositionFields(double x, double y, double z)
{
    writeLength(eyePosXTextField, EyeXField, x);
    writeLength(eyePosYTextField, EyeYField, y);
    writeLength(eyePosZTextField, EyeZField, z);
}

int Options3DDialog::eyePopulateFields(Options3D* record)
{
    owner = record;
    suppressNotify = true;
    double x = 0, y = 0, z = 0;
    record->getOglClassGlobalEyePosn(x, y, z);
    setEyePositionFields(x, y, z);
    suppressNotify = false;
    updateUnitsWidgets(eyePosXTextFieldUnits);
    updateUnitsWidgets(eyePosYTextFieldUnits);
    updateUnitsWidgets(eyePosZTextFieldUnits);
    return 0;
}

// All three coordinates have to be accepted or none is stored, since the tests are joined and the
// setter runs just when each returns 0. The owner is not notified here; callers that want a redraw
// do that themselves.
void Options3DDialog::applyEyePosition()
{
    if (!owner)
        return;
    double x = 0, y = 0, z = 0;
    if (numberInputApplyFirewall(eyePosXTextField, true, &x, -1e100, 1e100) == 0 &&
        numberInputApplyFirewall(eyePosYTextField, true, &y, -1e100, 1e100) == 0 &&
        numberInputApplyFirewall(eyePosZTextField, true, &z, -1e100, 1e100) == 0)
        owner->setOglClassGlobalEyePosn(x, y, z);
    // Reads the position back into the same variables, which may hold a partly accepted entry, so
    // the fields return to the eye position in force.
    owner->getOglClassGlobalEyePosn(x, y, z);
    setEyePositionFields(x, y, z);
}

// Bank 0 is the starting position and 1 to 4 are the user's. Coordinates typed into the fields are
// applied first, so the bank gets what the page shows. Position, rotation and translation are kept
// together, as the position alone would not bring back the same view.
void Options3DDialog::storeEyeBank(int bank)
{
    if (!owner || bank < 0 || bank > 4)
        return;
    applyEyePosition();
    Options3D::EyeBank& b = owner->eyeBanks[bank];
    owner->getOglClassGlobalEyePosn(b.position[0], b.position[1], b.position[2]);
    owner->getOglClassTR(b.rotation);
    owner->getOglClassTT(b.translation);
}

// Does not ask whether the bank was ever filled; eyeBankChosen() makes that test for banks 1 to 4.
// The fields are written from the bank, and the notification comes after the whole view is set.
void Options3DDialog::recallEyeBank(int bank)
{
    if (!owner || bank < 0 || bank > 4)
        return;
    const Options3D::EyeBank& b = owner->eyeBanks[bank];
    owner->setOglClassGlobalEyePosn(b.position[0], b.position[1], b.position[2]);
    owner->setOglClassTR(b.rotation);
    owner->setOglClassTT(b.translation);
    setEyePositionFields(b.position[0], b.position[1], b.position[2]);
    owner->eyePositionContentsChanged();
}

void Options3DDialog::storeStartingPosition() { storeEyeBank(0); }

// Takes the bank number from 1 to 4, while the boxes and the stored marks are counted from 0,
// hence the minus 1. Item 0 is Store and item 1 is Recall.
void Options3DDialog::eyeBankChosen(int bank, int item)
{
    QComboBox* box = eyeBankComboBoxes[bank - 1];
    if (item == 0) {
        storeEyeBank(bank);
        bankStored[bank - 1] = true;
        // After storing, the box turns to Recall as the likely next choice. setCurrentIndex() does
        // not send activated, so this does not recall the bank, and choosing Recall again later
        // still sends it.
        box->setCurrentIndex(1);
    } else if (bankStored[bank - 1]) {
        recallEyeBank(bank);
    } else {
        // Nothing was stored in this bank yet, so the box goes back to Store and the view stays
        // where it is.
        box->setCurrentIndex(0);
    }
}

void Options3DDialog::eyeBankACheckBox(int item) { eyeBankChosen(1, item); }
void Options3DDialog::eyeBankBCheckBox(int item) { eyeBankChosen(2, item); }
void Options3DDialog::eyeBankCCheckBox(int item) { eyeBankChosen(3, item); }
void Options3DDialog::eyeBankDCheckBox(int item) { eyeBankChosen(4, item); }

// Overwrites the three fields with the present eye position, including text typed but not applied.
// The view is not changed.
void Options3DDialog::eyeGetCurrentPosition()
{
    if (!owner)
        return;
    double x = 0, y = 0, z = 0;
    owner->getOglClassGlobalEyePosn(x, y, z);
    setEyePositionFields(x, y, z);
}

// The position is applied even if the fields were refused, in which case the owner keeps its old
// position and is still notified.
void Options3DDialog::eyeJumpToPosition()
{
    if (!owner)
        return;
    applyEyePosition();
    owner->eyePositionContentsChanged();
}

void Options3DDialog::eyePosXApply() { eyeJumpToPosition(); }
void Options3DDialog::eyePosYApply() { eyeJumpToPosition(); }
void Options3DDialog::eyePosZApply() { eyeJumpToPosition(); }
void Options3DDialog::eyePosXChange(const QString&) { change(eyePosXTextField, EyeXField, true); }
void Options3DDialog::eyePosYChange(const QString&) { change(eyePosYTextField, EyeYField, true); }
void Options3DDialog::eyePosZChange(const QString&) { change(eyePosZTextField, EyeZField, true); }
void Options3DDialog::eyeRecallStartingPosition() { recallEyeBank(0); }

// ---------------------------------------------------------------- Lighting

void Options3DDialog::showBulbPicture(QToolButton* button, bool on)
{
    // The property keeps the lit state readable from the widget, apart from its checked state,
    // which a click flips by itself.
    button->setIcon(QIcon(bulbPicture(on)));
    button->setProperty("bulbLit", on);
}

// Changes the look of the button and leaves bulbOn alone, so callers have to keep that array in
// step. A number outside 0 to 7 is reported and taken as bulb 0, which keeps the array access in
// range.
void Options3DDialog::setLightBulb(int bulb, bool on)
{
    if (bulb < 0 || bulb > 7) {
        statusf("INVALID light ID = %d (resetting to 0)", bulb);
        bulb = 0;
    }
    QToolButton* button = bulbButtons[bulb];
    showBulbPicture(button, on);
    const bool blocked = button->blockSignals(true);
    button->setChecked(on);
    button->blockSignals(blocked);
}

// Makes one bulb the target of the switch and the dial and loads its kept state into both. All
// buttons are first set to the small size, so there is no need to remember which one was selected
// before.
void Options3DDialog::selectLightBulb(int bulb)
{
    if (bulb < 0 || bulb > 7) {
        statusf("INVALID light ID = %d (resetting to 0)", bulb);
        bulb = 0;
    }
    selectedBulb = bulb;
    for (QToolButton* b : bulbButtons)
        b->setFixedSize(smallBulb, smallBulb);
    bulbButtons[bulb]->setFixedSize(largeBulb, largeBulb);
    // A click selects a bulb without switching it: the button shows the
    // bulb's state again whatever the click did to it.
    const bool on = bulbOn[bulb];
    // Signals are blocked because ligLightBulbSwitch() treats a toggle as the user's wish to
    // switch the bulb, and this is just a display of its state.
    const bool switchBlocked = ligSwitchToggleButton->blockSignals(true);
    ligSwitchToggleButton->setChecked(on);
    ligSwitchToggleButton->blockSignals(switchBlocked);
    showBulbPicture(ligSwitchToggleButton, on);
    setLightBulb(bulb, on);
    // Without the block the dial would write its whole percent back into bulbBrightness. A
    // brightness of 0.305 sets the dial to 30, and the slot would then replace the kept value by
    // 0.30 merely because the bulb was selected.
    const bool dialBlocked = ligBrightnessDial->blockSignals(true);
    ligBrightnessDial->setValue(static_cast<int>(bulbBrightness[bulb] * 100.0f));
    ligBrightnessDial->blockSignals(dialBlocked);
}

void Options3DDialog::ligLightBulbs0() { selectLightBulb(0); }
void Options3DDialog::ligLightBulbs1() { selectLightBulb(1); }
void Options3DDialog::ligLightBulbs2() { selectLightBulb(2); }
void Options3DDialog::ligLightBulbs3() { selectLightBulb(3); }
void Options3DDialog::ligLightBulbs4() { selectLightBulb(4); }
void Options3DDialog::ligLightBulbs5() { selectLightBulb(5); }
void Options3DDialog::ligLightBulbs6() { selectLightBulb(6); }
void Options3DDialog::ligLightBulbs7() { selectLightBulb(7); }

// The new state is kept in the dialog and shown on both buttons. The record and the picture follow
// when lightingApply() runs.
void Options3DDialog::ligLightBulbSwitch(bool on)
{
    bulbOn[selectedBulb] = on;
    showBulbPicture(ligSwitchToggleButton, on);
    setLightBulb(selectedBulb, on);
}

void Options3DDialog::ligLighBulbBrightness(int value) { bulbBrightness[selectedBulb] = value * 0.01f; }

// Moving a colour slider updates just the number beside it; the object colour in the record is
// taken from the sliders in lightingApply().
void Options3DDialog::ligRedComponent(int value) { redIntensityTextField->setText(printedInt(value)); }
void Options3DDialog::ligGreenComponent(int value) { greenIntensityTextField->setText(printedInt(value)); }
void Options3DDialog::ligBlueComponent(int value) { blueIntensityTextField->setText(printedInt(value)); }

// The presets lie one after another, three floats each, so Green, item 1, starts at element 3.
// Fractions become percent on the sliders, whose own signals then update the numbers beside them.
void Options3DDialog::ligPredefinedCheckBox(int item)
{
    if (!owner || item < 0 || item > 3)
        return;
    const float* preset = owner->materialProperties + item * 3;
    ligRedSlider->setValue(static_cast<int>(preset[0] * 100.0f));
    ligGreenSlider->setValue(static_cast<int>(preset[1] * 100.0f));
    ligBlueSlider->setValue(static_cast<int>(preset[2] * 100.0f));
}

float Options3DDialog::shadingStep(double random)
{
    // A draw of 0 cannot be scaled into the range: it takes the range's foot.
    if (!(random > 0.0))
        return 0.01f;
    // Powers of ten bring the draw into the range from 0.01 up to 0.1: 0.5 becomes 0.05 and 0.004
    // becomes 0.04. Zero and negative values have already left, and they have to, because
    // multiplying them by ten would never end the second loop.
    double r = random;
    while (r >= 0.1)
        r *= 0.1;
    while (r < 0.01)
        r *= 10.0;
    return static_cast<float>(r);
}

void Options3DDialog::ligShading(bool on)
{
    if (!owner)
        return;
    owner->shadingOn = on;
    // New random steps are drawn each time shading is turned on, also when the box is ticked by
    // the code. Turning it off leaves the old steps in place.
    if (on)
        for (float& step : owner->shadingSteps)
            step = shadingStep(randomUnit());
    if (!suppressNotify)
        owner->lightingContentsChanged();
}

void Options3DDialog::ligShininess(bool on)
{
    if (!owner)
        return;
    owner->shininessOn = on;
    // Shininess means that the specular colour equals the object colour; without it the specular
    // colour is black.
    for (int k = 0; k < 3; ++k)
        owner->objectSpecular[k] = on ? owner->objectColour[k] : 0.0f;
    if (!suppressNotify)
        owner->lightingContentsChanged();
}

// A negative component is reported and set to 0. One above 1 needs no test, since the slider cuts
// it at its upper end: 1.2 becomes 120 and the slider stays at 100.
int Options3DDialog::setObjectColour(float red, float green, float blue)
{
    float c[3] = {red, green, blue};
    const char* messages[3] = {"INVALID red component = %f (resetting to 0.0)",
                               "INVALID green component = %f (resetting to 0.0)",
                               "INVALID blue component = %f (resetting to 0.0)"};
    QSlider* sliders[3] = {ligRedSlider, ligGreenSlider, ligBlueSlider};
    for (int k = 0; k < 3; ++k) {
        if (c[k] < 0.0f) {
            statusf(messages[k], static_cast<double>(c[k]));
            c[k] = 0.0f;
        }
        sliders[k]->setValue(static_cast<int>(c[k] * 100.0f));
    }
    // A slider sends no signal when it is given the value it already has, so the numbers are
    // written directly as well and cannot stay behind.
    ligRedComponent(ligRedSlider->value());
    ligGreenComponent(ligGreenSlider->value());
    ligBlueComponent(ligBlueSlider->value());
    return 0;
}

// Loads the bulbs into the dialog's own copies, so that switching and dimming can be tried out
// without touching the record before Apply. Bad values are replaced in the copies and reported.
int Options3DDialog::lightingPopulateFields(Options3D* record)
{
    owner = record;
    suppressNotify = true;
    for (int k = 0; k < 8; ++k) {
        // A flag read from a file may hold any byte.
        unsigned char byte = 0;
        std::memcpy(&byte, &record->lightTable[k].on, 1);
        bool on = byte != 0;
        if (byte >= 2) {
            statusf("INVALID Lighting->bulb on/off state = %d (resetting to 1, i.e. switched on)", byte);
            on = true;
        }
        setLightBulb(k, on);
        bulbOn[k] = on;
    }
    for (int k = 0; k < 8; ++k) {
        float brightness = record->lightTable[k].diffuse[0];
        // Written as a negated test so that a NaN, which fails every comparison, is caught along
        // with values outside 0 to 1. The first diffuse component stands for the bulb, since
        // lightingApply() sets all three alike.
        if (!(brightness >= 0.0f && brightness <= 1.0f)) {
            statusf("INVALID Lighting->bulb brightness = %f (resetting to 0.3)", static_cast<double>(brightness));
            brightness = 0.3f;
        }
        bulbBrightness[k] = brightness;
    }
    // Comes after both loops, because selecting a bulb reads its state and brightness from the
    // copies they fill.
    selectLightBulb(0);
    ligPredefinedComboBox->setCurrentIndex(1);
    setObjectColour(record->objectColour[0], record->objectColour[1], record->objectColour[2]);
    unsigned char shading = 0, shininess = 0;
    std::memcpy(&shading, &record->shadingOn, 1);
    std::memcpy(&shininess, &record->shininessOn, 1);
    if (shading > 1) {
        statusf("INVALID Lighting->object shading = %d (resetting to 0, i.e. no shading)", shading);
        shading = 0;
    }
    if (shininess > 1) {
        statusf("INVALID Lighting->object shininess = %d (resetting to 1, i.e. enable shininess)", shininess);
        shininess = 1;
    }
    // If these calls change a box, its slot runs and writes to the owner: ligShading() also draws
    // new steps, and ligShininess() sets the specular colour from the object colour. The flag
    // raised above holds back their notifications.
    ligShadingCheckBox->setChecked(shading != 0);
    ligShininessCheckBox->setChecked(shininess != 0);
    suppressNotify = false;
    return 0;
}

// Writes each bulb twice, into the light table that is in use and into lightOn and lightIntensity,
// which lightingDefaults() reads back later. Applying therefore also sets what Restore Defaults
// returns to.
void Options3DDialog::lightingApply()
{
    for (int k = 0; k < 8; ++k) {
        Options3D::LightRecord& light = owner->lightTable[k];
        light.on = owner->lightOn[k] = bulbOn[k];
        for (int c = 0; c < 3; ++c)
            light.diffuse[c] = light.specular[c] = bulbBrightness[k];
        owner->lightIntensity[k] = bulbBrightness[k];
    }
    selectLightBulb(0);
    owner->shining = owner->shininessOn;
    owner->shaded = owner->shadingOn;
    owner->objectColour[0] = ligRedSlider->value() * 0.01f;
    owner->objectColour[1] = ligGreenSlider->value() * 0.01f;
    owner->objectColour[2] = ligBlueSlider->value() * 0.01f;
    // Runs after the object colour is taken from the sliders, as the specular colour is copied
    // from it.
    for (int c = 0; c < 3; ++c)
        owner->objectSpecular[c] = owner->shininessOn ? owner->objectColour[c] : 0.0f;
    // A failure to store is reported just when there are current options. The settings still take
    // effect in the window, because the notification follows either way.
    if (!owner->storeLightingOptions() && currentOptions())
        showStatusMessage("The lighting options could not be saved.");
    owner->lightingContentsChanged();
}

// Runs in the opposite direction to lightingApply(). restoreLightingOptions() comes first, since
// the loop then copies lightOn and lightIntensity into the light table and the dialog's copies.
void Options3DDialog::lightingDefaults()
{
    owner->restoreLightingOptions();
    for (int k = 0; k < 8; ++k) {
        Options3D::LightRecord& light = owner->lightTable[k];
        light.on = bulbOn[k] = owner->lightOn[k];
        for (int c = 0; c < 3; ++c)
            light.diffuse[c] = light.specular[c] = owner->lightIntensity[k];
        bulbBrightness[k] = owner->lightIntensity[k];
    }
    owner->shininessOn = owner->shining;
    owner->shadingOn = owner->shaded;
    // The default object colour is the second preset, elements 3 to 5, which is why item 1 is
    // shown in the preset box below. The shininess state has to be restored before this loop,
    // because it decides the specular colour.
    for (int c = 0; c < 3; ++c) {
        owner->objectColour[c] = owner->materialProperties[3 + c];
        owner->objectSpecular[c] = owner->shininessOn ? owner->objectColour[c] : 0.0f;
    }
    // The button pictures are drawn once all states are in place, and selecting bulb 0 then loads
    // the switch and the dial.
    for (int k = 0; k < 8; ++k)
        setLightBulb(k, bulbOn[k]);
    selectLightBulb(0);
    ligPredefinedComboBox->setCurrentIndex(1);
    setObjectColour(owner->objectColour[0], owner->objectColour[1], owner->objectColour[2]);
    ligShadingCheckBox->setChecked(owner->shadingOn);
    ligShininessCheckBox->setChecked(owner->shininessOn);
    owner->lightingContentsChanged();
}

// ---------------------------------------------------------------- Points

void Options3DDialog::setPointColour(int red, int green, int blue)
{
    // Three times -1 stands for points without a fixed colour, as for the Intensity and Range
    // choices; otherwise the components run from 0 to 255.
    if (!owner)
        return;
    owner->pointColour[0] = red;
    owner->pointColour[1] = green;
    owner->pointColour[2] = blue;
}

// The slot still runs on a change and switches the factor in the owner; just the notification is
// held back. The result is 0 in every case.
int Options3DDialog::setSubDrawOn(bool on)
{
    const bool was = suppressNotify;
    suppressNotify = true;
    pointSubDrawCheckBox->setChecked(on);
    suppressNotify = was;
    return 0;
}

// A factor of 1 means that sub-drawing is off, so the box shows the factor put aside earlier: with
// 8 in store it shows item 2. A factor that is not in the table shows item 0, which is why the
// search can begin at 1.
int Options3DDialog::setSubDrawFactor(int value)
{
    if (value == 1 && owner)
        value = owner->getOglClassSubDrawStore();
    int item = 0;
    for (int k = 1; k < 6; ++k)
        if (subDrawFactors[k] == value)
            item = k;
    poinComboBoxFactor->setCurrentIndex(item);
    return 0;
}

int Options3DDialog::pointsPopulateFields(Options3D* record)
{
    owner = record;
    suppressNotify = true;
    unsigned char scatter = 0;
    std::memcpy(&scatter, &record->scatter, 1);
    if (scatter > 1) {
        statusf("INVALID Points->scatter mode value = %d (resetting to 1, i.e. Scatter mode)", scatter);
        scatter = 1;
    }
    pointDisplayComboBox->setCurrentIndex(scatter ? 0 : 1);
    // The two flags choose Intensity or Range, the first having priority. With neither set the box
    // shows item 7, Cyan, the colour that pointsDefaults() sets in the same case.
    pointColourComboBox->setCurrentIndex(record->scanDataFlags[0] ? 0 : (record->scanDataFlags[1] ? 1 : 7));
    int size = record->pointSize;
    if (size < 1 || size > 5) {
        statusf("INVALID Points->Point Size = %d (resetting to 1)", size);
        size = 1;
    }
    pointSizeComboBox->setCurrentIndex(size - 1);
    pointSubDrawCheckBox->setChecked(record->subDraw);
    setSubDrawFactor(record->getOglClassSubDraw());
    suppressNotify = false;
    return 0;
}

// Keeps the choice between Intensity, Range and a fixed colour as the record's flags give it, and
// resets the rest: scatter display, point size and no sub-drawing.
void Options3DDialog::pointsDefaults()
{
    owner->scatter = true;
    const bool first = owner->scanDataFlags[0], second = owner->scanDataFlags[1];
    if (first || second)
        setPointColour(-1, -1, -1);
    else
        setPointColour(0, 255, 255);
    // The size comes from the global options when there are any; otherwise the present size stays.
    // It is limited to 1 to 5 for the choice in the box, which has five items, and not in the
    // record.
    if (const GlobalVariables* o = currentOptions())
        owner->pointSize = o->GlobalPointSize;
    owner->setOglClassSubDraw(1);
    owner->subDraw = false;
    pointDisplayComboBox->setCurrentIndex(0);
    pointColourComboBox->setCurrentIndex(first ? 0 : (second ? 1 : 7));
    pointSizeComboBox->setCurrentIndex(std::clamp(owner->pointSize, 1, 5) - 1);
    pointSubDrawCheckBox->setChecked(false);
    poinComboBoxFactor->setCurrentIndex(1);
    // The argument says how the points are coloured: 1 for Intensity, 2 for Range and 0 for a
    // fixed colour, the same codes that pointColour() sends.
    owner->pointsContentsChanged(first ? 1 : (second ? 2 : 0));
}

void Options3DDialog::pointDisplayMode(int item)
{
    if (!owner)
        return;
    if (item == 0)
        owner->scatter = true;
    else if (item == 1)
        owner->scatter = false;
    owner->pointsContentsChanged(0);
}

// The index is tested before it is used to read the ten-row colour table. The first two items
// store -1 as colour and differ just in the code passed to the owner.
void Options3DDialog::pointColour(int item)
{
    if (!owner || item < 0 || item > 9)
        return;
    setPointColour(pointColours[item][0], pointColours[item][1], pointColours[item][2]);
    owner->pointsContentsChanged(item == 0 ? 1 : (item == 1 ? 2 : 0));
}

void Options3DDialog::pointPointSize(int item)
{
    if (!owner)
        return;
    owner->pointSize = item + 1;
    owner->pointsContentsChanged(0);
}

// Turning sub-drawing on takes the factor now chosen in the box, so a factor picked while it was
// off takes effect here. The index is limited to the table, because a combo box without a choice
// reports -1.
void Options3DDialog::pointSubDrawChange(bool on)
{
    std::cout << "Options3DPopUp::pointSubDrawChange : newState = " << (on ? 1 : 0) << std::endl;
    if (threeDrawOptionsDebug)
        runLog << "Options3DPopUp::pointSubDrawChange : newState = " << (on ? 1 : 0) << std::endl;
    if (!owner)
        return;
    owner->subDraw = on;
    if (on) {
        const int item = std::clamp(poinComboBoxFactor->currentIndex(), 0, 5);
        owner->setOglClassSubDraw(subDrawFactors[item]);
    } else {
        // The present factor is put aside before it is overwritten with 1, the value for drawing
        // all points. A factor of 16 goes into store, and setSubDrawFactor() can then still show
        // it.
        owner->setOglClassSubDrawStore(owner->getOglClassSubDraw());
        owner->setOglClassSubDraw(1);
    }
    if (!suppressNotify)
        owner->pointsContentsChanged(0);
}

// While sub-drawing is off, a new choice stays in the box and is not sent on, since setting it
// would thin out the points at once.
void Options3DDialog::pointSubDrawFactor(int item)
{
    if (!owner || !pointSubDrawCheckBox->isChecked())
        return;
    if (item >= 0 && item < 6)
        owner->setOglClassSubDraw(subDrawFactors[item]);
    owner->pointsContentsChanged(0);
}

// ---------------------------------------------------------------- Fitting

int Options3DDialog::setFitOutlierThreshold(double metres)
{
    // The limits are the same ones fittingApply() and the Enter slot use, so a value shown here is
    // also accepted when it is applied. Zero comes out as 0.0001 with a message.
    const double v = clamped(metres, 0.0001, 1000.0);
    if (v != metres)
        statusf("INVALID Fitting->Outlier Threshold = %f (resetting to %f)", metres, v);
    writeLength(fitOutlierBox, OutlierField, v);
    return 0;
}

// The record holds a fraction and the slider whole percent. The limits of 0.01 and 0.5 match the
// slider's 1 to 50, so 0.6 is reported and shown as 50.
int Options3DDialog::setFitMaxOutliers(double fraction)
{
    const double v = clamped(fraction, 0.01, 0.5);
    if (v != fraction)
        statusf("INVALID Fitting->Max. Outliers = %f (resetting to %f)", fraction, v);
    fitSliderOutlier->setValue(static_cast<int>(v * 100.0));
    // Taken from the slider, so the number shows what will be applied, and written directly
    // because an unchanged slider sends no signal.
    fitOuliersTextField->setText(printedInt(fitSliderOutlier->value()));
    return 0;
}

int Options3DDialog::setFitMinInliers(double fraction)
{
    const double v = clamped(fraction, 0.3, 1.0);
    if (v != fraction)
        statusf("INVALID Fitting->Min. Inliers = %f (resetting to %f)", fraction, v);
    fitSliderInlier->setValue(static_cast<int>(v * 100.0));
    fitInliersTextField->setText(printedInt(fitSliderInlier->value()));
    return 0;
}

// Zero and negative counts become 1 and 5000 becomes 1000, so at least one pass is always asked
// for.
int Options3DDialog::setFitMaxIterations(int count)
{
    const int v = count <= 0 ? 1 : (count > 1000 ? 1000 : count);
    if (v != count)
        statusf("INVALID Fitting->Max. iterations = %d (resetting to %d)", count, v);
    writeField(fitIterationBox, IterationsField, printedInt(v));
    return 0;
}

int Options3DDialog::setFitConvergenceThreshold(double value)
{
    const double v = clamped(value, 0.0001, 0.9999);
    if (v != value)
        statusf("INVALID Fitting->Convergence Threshold = %f (resetting to %f)", value, v);
    writeField(fitConvergenceBox, ConvergenceField, printed("%.4f", v));
    return 0;
}

int Options3DDialog::setFitCloudUsage(double fraction)
{
    const double v = clamped(fraction, 0.01, 1.0);
    if (v != fraction)
        statusf("INVALID Fitting->Percentage cloud usage = %f (resetting to %f)", fraction, v);
    // The slider's value, rounded: 0.95 x 100 is a hair below 95 in binary.
    fitCloudUsageSlider->setValue(static_cast<int>(v * 100.0 + 1e-9));
    fitCloudUsageTextField->setText(printedInt(fitCloudUsageSlider->value()));
    return 0;
}

// Clears the results of an earlier fit, which no longer describe the cloud. A count of 0 leaves
// the first field empty instead of showing a zero.
void Options3DDialog::resetFitStatistics(int n)
{
    fitPointsInCloudOutputTextField->setText(n == 0 ? QString() : printedInt(n));
    fitNumPointsUsedOutputTextField->clear();
    fitPercetPointsUsedOutputTextField->clear();
    fitResidualErrorOutputTextField->clear();
}

int Options3DDialog::showCloudPointCount(int n)
{
    resetFitStatistics(n);
    return 0;
}

// Shows the texts as they are given, without any checks; the second one goes into all three result
// fields.
void Options3DDialog::setPointCountFields(const std::string& count, const std::string& cleared)
{
    fitPointsInCloudOutputTextField->setText(QString::fromStdString(count));
    fitNumPointsUsedOutputTextField->setText(QString::fromStdString(cleared));
    fitPercetPointsUsedOutputTextField->setText(QString::fromStdString(cleared));
    fitResidualErrorOutputTextField->setText(QString::fromStdString(cleared));
}

// Expects the share of points in percent and not as a fraction: 87.5 is shown as "87.5 %". The
// same figures also go as one line to the run log and to standard output.
void Options3DDialog::showFitStatistics(int dataSize, int acceptCount, double percent, double residual)
{
    char percentText[48], residualText[48];
    std::snprintf(percentText, sizeof percentText, "%.1f %%", percent);
    std::snprintf(residualText, sizeof residualText, "%.6f", residual);
    fitPointsInCloudOutputTextField->setText(printedInt(dataSize));
    fitNumPointsUsedOutputTextField->setText(printedInt(acceptCount));
    fitPercetPointsUsedOutputTextField->setText(QString::fromLatin1(percentText));
    fitResidualErrorOutputTextField->setText(QString::fromLatin1(residualText));
    // repaint() draws at once instead of waiting for the event loop, so the figures appear even if
    // the caller goes on working before it returns to the loop.
    for (QLineEdit* f : {fitPointsInCloudOutputTextField, fitNumPointsUsedOutputTextField,
                         fitPercetPointsUsedOutputTextField, fitResidualErrorOutputTextField})
        f->repaint();
    char line[200];
    std::snprintf(line, sizeof line, "dataSize %d acceptCount %d percent %s residual %s", dataSize, acceptCount,
                  percentText, residualText);
    runLog << line << std::endl;
    std::cout << line << std::endl;
}

int Options3DDialog::fittingPopulateFields(Options3D* record)
{
    owner = record;
    suppressNotify = true;
    setFitOutlierThreshold(record->inlierThreshold);
    setFitMaxOutliers(record->trialFraction);
    setFitMinInliers(record->minimumInlierFraction);
    setFitMaxIterations(record->iterations);
    setFitConvergenceThreshold(record->convergenceRatio);
    // The page starts with the whole cloud in use and without results, whatever was shown for the
    // record filled in before.
    setFitCloudUsage(1.0);
    resetFitStatistics(0);
    suppressNotify = false;
    updateUnitsWidgets(fitOutlierUnisTextField);
    return 0;
}

// The two sliders need no check, as their ranges keep the fractions within 0.01 to 0.5 and 0.3 to
// 1. The line edits can hold refused text and go through the same accept and rewrite steps as on
// the Control page.
void Options3DDialog::fittingApply()
{
    double value = 0;
    if (numberInputApplyFirewall(fitOutlierBox, true, &value, 0.0001, 1000.0) == 0)
        owner->inlierThreshold = value;
    writeLength(fitOutlierBox, OutlierField, owner->inlierThreshold);
    owner->trialFraction = fitSliderOutlier->value() * 0.01;
    owner->minimumInlierFraction = fitSliderInlier->value() * 0.01;
    // The count is read as a double and the cast drops any fraction, so 12.7 is stored as 12. The
    // rewrite below then shows the user the number really used.
    if (numberInputApplyFirewall(fitIterationBox, false, &value, 1.0, 1000.0) == 0)
        owner->iterations = static_cast<int>(value);
    writeField(fitIterationBox, IterationsField, printedInt(owner->iterations));
    if (numberInputApplyFirewall(fitConvergenceBox, false, &value, 0.0001, 0.9999) == 0)
        owner->convergenceRatio = value;
    writeField(fitConvergenceBox, ConvergenceField, printed("%.4f", owner->convergenceRatio));
    owner->sixthFittingValue = fitCloudUsageSlider->value() * 0.01;
    owner->fittingContentsChanged();
}

// The fixed defaults go into the record first, and the setters then show them from there, so a
// default outside a control's range would be reported like any other value.
void Options3DDialog::fittingDefaults()
{
    owner->inlierThreshold = Options3D::defaultOutlierThreshold;
    owner->trialFraction = Options3D::defaultMaxOutliers;
    owner->minimumInlierFraction = Options3D::defaultMinInliers;
    owner->iterations = Options3D::defaultIterations;
    owner->convergenceRatio = Options3D::defaultConvergence;
    owner->sixthFittingValue = Options3D::defaultCloudUsage;
    setFitOutlierThreshold(owner->inlierThreshold);
    setFitMaxOutliers(owner->trialFraction);
    setFitMinInliers(owner->minimumInlierFraction);
    setFitMaxIterations(owner->iterations);
    setFitConvergenceThreshold(owner->convergenceRatio);
    setFitCloudUsage(owner->sixthFittingValue);
    owner->fittingContentsChanged();
}

void Options3DDialog::fitOutlierThreshChange(const QString&) { change(fitOutlierBox, OutlierField, true); }
void Options3DDialog::fitIterationsNumberChange(const QString&) { change(fitIterationBox, IterationsField, false); }
void Options3DDialog::fitConvergenceThreshChange(const QString&)
{
    change(fitConvergenceBox, ConvergenceField, false);
}

// Enter stores and announces just the threshold. The sliders and the other two fields wait for
// their own Enter or for Apply.
void Options3DDialog::fitOutlierThreshApply()
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(fitOutlierBox, true, &value, 0.0001, 1000.0) == 0)
        owner->inlierThreshold = value;
    writeLength(fitOutlierBox, OutlierField, owner->inlierThreshold);
    owner->fittingContentsChanged();
}

void Options3DDialog::fitIterationsNumberApply()
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(fitIterationBox, false, &value, 1.0, 1000.0) == 0)
        owner->iterations = static_cast<int>(value);
    writeField(fitIterationBox, IterationsField, printedInt(owner->iterations));
    owner->fittingContentsChanged();
}

void Options3DDialog::fitConvergenceThreshApply()
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(fitConvergenceBox, false, &value, 0.0001, 0.9999) == 0)
        owner->convergenceRatio = value;
    writeField(fitConvergenceBox, ConvergenceField, printed("%.4f", owner->convergenceRatio));
    owner->fittingContentsChanged();
}

void Options3DDialog::fitOutliersMaxSlider(int value) { fitOuliersTextField->setText(printedInt(value)); }
void Options3DDialog::fitInliersMinSlider(int value) { fitInliersTextField->setText(printedInt(value)); }
void Options3DDialog::fitCloudUsage(int value) { fitCloudUsageTextField->setText(printedInt(value)); }

// ---------------------------------------------------------------- Output

int Options3DDialog::setOutputText(Options3D* record)
{
    // Replaces the whole page and shows the text literally, so characters that look like markup in
    // it have no effect.
    outputPage->setPlainText(QString::fromStdString(record->outputText));
    return 0;
}

void Options3DDialog::setInformation(const std::string& text)
{
    // append() would take text that looks like HTML as formatting, so the text is escaped first.
    // The tab is turned into its entity after that, because escaping would otherwise change the
    // ampersand of the entity itself.
    outputPage->append(QString::fromStdString(text).toHtmlEscaped().replace('\t', QStringLiteral("&#9;")));
}

void Options3DDialog::showInformation(const char* text)
{
    const std::string whole = text ? text : "";
    const std::vector<std::string> fields = splitString(whole, ",");
    // The text is expected as comma-separated groups of three, of which the first and the third
    // are shown with a tab between them: "Radius,x,0.25" gives Radius and 0.25. If the number of
    // pieces is not a multiple of three, the whole text is shown unchanged instead of being cut up
    // wrongly.
    if (fields.size() % 3 != 0) {
        outputPage->append(QString::fromStdString(whole).toHtmlEscaped());
        return;
    }
    for (std::size_t i = 0; i < fields.size(); i += 3)
        outputPage->append(QString::fromStdString(fields[i] + '\t' + fields[i + 2]).toHtmlEscaped());
}

bool Options3DDialog::saveContents()
{
    QString startIn;
    if (const GlobalVariables* o = currentOptions())
        startIn = nativeQPath(o->getCurrentDirectory("ASCII"));
    // Asks again until the text is saved or the file dialog is cancelled, so a false answer means
    // that the user gave up. After a failed write the user sees the reason and can pick another
    // place.
    for (;;) {
        std::string name;
        if (!popupFileDialog(name, startIn, QStringLiteral("*.*"), getMainWindow(), tr3("Save contents as..."),
                             false))
            return false;
        // Any answer other than 1 leads back to the file dialog and does not end the saving, so a
        // user who declines to overwrite can choose a new name.
        if (QFile::exists(QString::fromLocal8Bit(name.c_str())) &&
            showMessage("A file with this name already exists.\nDo you wish to overwrite it?", 3) != 1)
            continue;
        // Written beside the target and put in place whole, so a failed save
        // never leaves the user's file half-written.
        ReplaceFile file(name, true);
        // Success needs both the opening and the commit; commit() is what puts the new file in
        // place. If either fails, the error text is shown and the loop goes round once more.
        if (file.isOpen()) {
            file.out() << outputPage->toPlainText().toStdString();
            if (file.commit())
                return true;
        }
        const std::string message = "The output could not be saved to " + nativePath(name) + ": " + file.errorText();
        showMessageString(message, 7);
    }
}

// ---------------------------------------------------------------- Meshing

int Options3DDialog::setMeshGrainSize(double metres)
{
    // The limits match those in meshingApply() and in the Enter slot, so a corrected value passes
    // when it is applied later.
    const double v = clamped(metres, 0.0001, 1000.0);
    if (v != metres)
        statusf("INVALID Meshing->Grain size = %f (resetting to %f)", metres, v);
    writeLength(meshGrainSizeTextField, GrainField, v);
    return 0;
}

// The field has one decimal, the same as the step of its arrows. A factor of 3.0 is reported and
// shown as 2.0.
int Options3DDialog::setMeshNoiseFactor(double value)
{
    const double v = clamped(value, 0.5, 2.0);
    if (v != value)
        statusf("INVALID Meshing->Noise factor = %f (resetting to %f)", value, v);
    meshNoiseFactorTextField->setText(printed("%.1f", v));
    return 0;
}

int Options3DDialog::setMeshDecimation(int percent)
{
    const int v = percent <= 0 ? 1 : (percent > 50 ? 50 : percent);
    if (v != percent)
        statusf("INVALID Meshing->Decimation = %d (resetting to %d)", percent, v);
    meshReductionSlider->setValue(v);
    meshRedutionTextField->setText(printedInt(v));
    return 0;
}

int Options3DDialog::setMeshAccuracy(int value)
{
    const int v = std::clamp(value, 0, 10);
    if (v != value)
        statusf("INVALID Meshing->Optimisation accuracy = %d (resetting to %d)", value, v);
    // The spin box slot writes straight into the owner, so its signal is blocked here: showing a
    // value is not meant to store it. setMeshIterations() does the same, while the decimation
    // slider needs no block, as its slot just writes a number.
    const bool blocked = meshAccuracySpinBox->blockSignals(true);
    meshAccuracySpinBox->setValue(v);
    meshAccuracySpinBox->blockSignals(blocked);
    return 0;
}

int Options3DDialog::setMeshIterations(int value)
{
    const int v = value <= 0 ? 1 : (value > 4 ? 4 : value);
    if (v != value)
        statusf("INVALID Meshing->No.iterations = %d (resetting to %d)", value, v);
    const bool blocked = meshNumIterationsSpinBox->blockSignals(true);
    meshNumIterationsSpinBox->setValue(v);
    meshNumIterationsSpinBox->blockSignals(blocked);
    return 0;
}

// The two check boxes are set with their signals live, because the enabled state of the widgets
// around them follows from toggled. The suppressNotify flag keeps the owner from being told while
// that happens.
int Options3DDialog::meshingPopulateFields(Options3D* record)
{
    owner = record;
    suppressNotify = true;
    setMeshGrainSize(record->meshingReal0);
    meshGrainSizeAutoCheckBox->setChecked(record->meshingFlag0);
    setMeshNoiseFactor(record->meshingReal1);
    setMeshDecimation(record->meshingInt0);
    meshCheckBoxOptimisation->setChecked(record->meshingFlag1);
    setMeshAccuracy(record->meshingInt1);
    setMeshIterations(record->meshingInt2);
    suppressNotify = false;
    updateUnitsWidgets(meshGrainSizeUnitsTextField);
    return 0;
}

// Collects the whole page into the record and notifies once. Accuracy and iterations are stored
// again here, although their spin boxes have already sent each change by the user.
void Options3DDialog::meshingApply()
{
    double value = 0;
    if (numberInputApplyFirewall(meshGrainSizeTextField, true, &value, 0.0001, 1000.0) == 0)
        owner->meshingReal0 = value;
    writeLength(meshGrainSizeTextField, GrainField, owner->meshingReal0);
    owner->meshingFlag0 = meshGrainSizeAutoCheckBox->isChecked();
    // Between arrow presses the factor exists just as the text of this field, so it is read from
    // there like a typed number. No typing filter is connected to the field, and plain setText()
    // is enough to write it back.
    if (numberInputApplyFirewall(meshNoiseFactorTextField, false, &value, 0.5, 2.0) == 0)
        owner->meshingReal1 = value;
    meshNoiseFactorTextField->setText(printed("%.1f", owner->meshingReal1));
    owner->meshingInt0 = meshReductionSlider->value();
    owner->meshingFlag1 = meshCheckBoxOptimisation->isChecked();
    owner->meshingInt1 = meshAccuracySpinBox->value();
    owner->meshingInt2 = meshNumIterationsSpinBox->value();
    owner->meshingContentsChanged();
}

// Unticking the optimisation box also brings back the decimation group and greys out accuracy and
// iterations, through the handler connected in buildMeshingPage().
void Options3DDialog::meshingDefaults()
{
    owner->meshingReal0 = Options3D::defaultGrainSize;
    owner->meshingFlag0 = false;
    owner->meshingReal1 = Options3D::defaultNoiseFactor;
    owner->meshingInt0 = Options3D::defaultDecimation;
    owner->meshingFlag1 = false;
    owner->meshingInt1 = Options3D::defaultAccuracy;
    owner->meshingInt2 = Options3D::defaultOptimisationIterations;
    writeLength(meshGrainSizeTextField, GrainField, owner->meshingReal0);
    meshGrainSizeAutoCheckBox->setChecked(false);
    meshNoiseFactorTextField->setText(printed("%.1f", owner->meshingReal1));
    setMeshDecimation(owner->meshingInt0);
    meshCheckBoxOptimisation->setChecked(false);
    setMeshAccuracy(owner->meshingInt1);
    setMeshIterations(owner->meshingInt2);
    owner->meshingContentsChanged();
}

void Options3DDialog::meshNoiseFactorStep(bool up)
{
    double value = 0;
    numberInputApplyFirewall(meshNoiseFactorTextField, false, &value, -1e100, 1e100);
    value = up ? std::min(2.0, value + 0.1) : std::max(0.5, value - 0.1);
    // Printing one decimal rounds the sum, and the next step starts from that text, so the small
    // binary errors of adding 0.1 do not pile up over many presses.
    meshNoiseFactorTextField->setText(printed("%.1f", value));
}

void Options3DDialog::meshGrainSizeChanged(const QString&) { change(meshGrainSizeTextField, GrainField, true); }

void Options3DDialog::meshGrainSizeApply()
{
    if (!owner)
        return;
    double value = 0;
    if (numberInputApplyFirewall(meshGrainSizeTextField, true, &value, 0.0001, 1000.0) == 0)
        owner->meshingReal0 = value;
    writeLength(meshGrainSizeTextField, GrainField, owner->meshingReal0);
    owner->meshingContentsChanged();
}

// Stores and announces the choice at once; the greying of the manual size is done by a separate
// handler on the same signal.
void Options3DDialog::meshGrainSizeAutomatic(bool on)
{
    if (!owner)
        return;
    owner->meshingFlag0 = on;
    if (!suppressNotify)
        owner->meshingContentsChanged();
}

void Options3DDialog::meshNoiseFactorUp() { meshNoiseFactorStep(true); }
void Options3DDialog::meshNoiseFactorDown() { meshNoiseFactorStep(false); }
void Options3DDialog::meshDecimation(int value) { meshRedutionTextField->setText(printedInt(value)); }

// The new accuracy goes into the record without a notification, so the meshes are not told of each
// click of the spin box; meshingApply() sends the message for the page.
void Options3DDialog::meshOptimisationAccuracy(int value)
{
    if (owner)
        owner->meshingInt1 = value;
}

void Options3DDialog::meshOptimisationNumIterations(int value)
{
    if (owner)
        owner->meshingInt2 = value;
}

// ---------------------------------------------------------------- Miscellaneous

int Options3DDialog::setRegistrationThreshold(double metres, bool angular)
{
    // Zero is allowed here, unlike for the other lengths on these pages, and the upper limit is 1.
    // The angular box has no slot, so ticking it from here leaves the record alone.
    const double v = clamped(metres, 0.0, 1.0);
    if (v != metres)
        statusf("INVALID Meshing->RegThresh size = %f (resetting to %f)", metres, v);
    writeLength(regThreshField, RegistrationField, v);
    regThreshAngular->setChecked(angular);
    return 0;
}

int Options3DDialog::miscellaneousPopulateFields(Options3D* record)
{
    owner = record;
    suppressNotify = true;
    setRegistrationThreshold(record->meshingReal2, record->meshingFlag2);
    // The reference point is shown as three numbers with two decimals, and miscellaneousApply()
    // writes the same form again, so the two formats have to stay alike.
    const Vector p = record->getReferencePoint();
    char text[128];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", p.x, p.y, p.z);
    sysTransField->setText(QString::fromLatin1(text));
    suppressNotify = false;
    return 0;
}

void Options3DDialog::miscellaneousApply()
{
    double value = 0;
    // The angular flag is stored together with an accepted threshold. If the number is refused,
    // both old values stay, so a threshold is not combined with a flag that was meant for another
    // one.
    if (numberInputApplyFirewall(regThreshField, true, &value, 0.0, 1.0) == 0) {
        owner->meshingReal2 = value;
        owner->meshingFlag2 = regThreshAngular->isChecked();
    }
    writeLength(regThreshField, RegistrationField, owner->meshingReal2);
    owner->lightsThresholdChanged();
    const Vector p = owner->getReferencePoint();
    char text[128];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", p.x, p.y, p.z);
    sysTransField->setText(QString::fromLatin1(text));
}

void Options3DDialog::regThreshChanged(const QString&) { change(regThreshField, RegistrationField, true); }

// ---------------------------------------------------------------- entries

int options3DPromptBox(Options3D* owner, const char* name, int borderColour)
{
    if (threeDrawOptionsDebug)
        runLog << "options3DPromptBox start ..." << std::endl;
    if (!owner)
        return -2;
    // The function owns the dialog until the end. If the filling fails, leaving the function
    // destroys the dialog, and its destructor removes the frame as well, so no window stays
    // behind.
    auto dialog = std::make_unique<Options3DDialog>(getWorkspaceBackground());
    dialog->setOwner(owner);
    dialog->setTitle(name);
    dialog->setBorderColour(borderColour);
    // populateFields() comes after the title and the border, but before the window is brought
    // forward, so the user does not meet the start texts of the fields.
    if (dialog->populateFields(owner) != 0) {
        showStatusMessage("options3DPromptBox ==> input values are invalid!!");
        return -2;
    }
    dialog->showFrame();
    // Ownership passes to the record here and the local pointer is empty from then on, so every
    // call on the dialog has to stand above this line.
    owner->setDialog(std::move(dialog));
    owner->dialogShown = 0;
    return 0;
}

// These entries let other code reach an options window that may not be open: a null dialog makes
// the call do nothing. This one changes the shown text, not the clipping of the view.
void options3DSetNearClipping(Options3DPopUp* dialog, double metres)
{
    if (dialog)
        dialog->setConNearClipping(metres);
}

void options3DSetFarClipping(Options3DPopUp* dialog, double metres)
{
    if (dialog)
        dialog->setConFarClipping(metres);
}

void options3DSetFastDrawing(Options3DPopUp* dialog, int flag)
{
    if (dialog)
        dialog->setFastDrawing(flag != 0);
}

void options3DStoreStartingPosition(Options3DPopUp* dialog)
{
    if (dialog)
        dialog->storeStartingPosition();
}

// Without a dialog the answer is 0, the same as after a successful call, so a caller cannot tell
// the two apart from the result.
int options3DSetSubDraw(Options3DPopUp* dialog, int flag) { return dialog ? dialog->setSubDrawOn(flag != 0) : 0; }

int options3DShowCloudPointCount(Options3DPopUp* dialog, int count)
{
    return dialog ? dialog->showCloudPointCount(count) : 0;
}

void options3DShowInformation(Options3DPopUp* dialog, const char* text)
{
    if (dialog)
        dialog->showInformation(text);
}

void options3DShowFitStatistics(Options3DPopUp* dialog, int dataSize, int acceptCount, double percent,
                                double residual)
{
    if (dialog)
        dialog->showFitStatistics(dataSize, acceptCount, percent, residual);
}

// Has a plain function signature with a user pointer, so a fit can report without knowing the
// dialog. The cast from void* is unchecked: the pointer handed over must be an Options3DPopUp
// pointer or null, and it has to stay valid as long as calls can come.
void options3DFitStatisticsCallback(void* userData, int dataSize, int acceptCount, double percent, double residual)
{
    options3DShowFitStatistics(static_cast<Options3DPopUp*>(userData), dataSize, acceptCount, percent, residual);
}

int options3DShowPromptBox(Options3DPopUp* dialog) { return dialog ? dialog->showFrame() : 0; }
