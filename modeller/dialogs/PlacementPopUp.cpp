/*
 * Builds and runs the form shared by the placement dialogs: coordinate fields with arrows, a step
 * size, a reference frame and the buttons. An entry is checked, handed to virtual methods such as
 * setTranslation, setRotationDegs and step, and the fields are then rewritten from the getters, so
 * they show what the target holds. The saved texts back up the fields for the typing check and
 * must follow the texts the dialog writes. placementChanged decides whether closing asks about
 * saving. The surrounding frame holds this widget, and the destructor takes the two apart.
 */
#include "PlacementPopUp.h"

#include "modeller/dialogs/NumberInputFields.h"
#include "PlacementTarget.h"

#include "core/TextFunctions.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>

namespace {

// Indexed by axis number, 0 to 2: the small letters build object names and trace texts, the
// capitals the messages.
const char* const axisLetters[3] = {"x", "y", "z"};
const char* const axisCapitals[3] = {"X", "Y", "Z"};

void trace(const char* name)
{
    if (placementDebug)
        runLog << name << std::endl;
}

void trace(const std::string& name)
{
    trace(name.c_str());
}

QString sixDecimals(double value)
{
    // snprintf cuts off rather than overruns, so a huge value loses its last digits.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return QString::fromLatin1(text);
}

void statusMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

void statusMessage(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    showStatusMessage(text);
}

// A value kept within [lower, upper]; a value outside is reported on the
// status field, the text naming the field.
double bounded(double value, double lower, double upper, const char* what)
{
    if (value < lower) {
        statusMessage("INVALID %s = %f (resetting to %f)", what, value, lower);
        return lower;
    }
    if (value > upper) {
        statusMessage("INVALID %s = %f (resetting to %f)", what, value, upper);
        return upper;
    }
    return value;
}

std::string baseName(const char* title)
{
    // A null title counts as empty. Both separators are looked for: "plant/area\pump" gives
    // "pump", and a name without either is kept whole.
    const std::string text = title ? title : "";
    const auto slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

QToolButton* arrowButton(QWidget* parent, const QString& name, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setFixedSize(17, 11);
    // Clicking an arrow leaves the keyboard focus in the field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoDefault(true);
    return button;
}

long long signedSixteenths(const std::string& text)
{
    bool negative = false;
    int feet = 0, inches = 0, sixteenths = 0;
    splitFeetInches(text, &negative, &feet, &inches, &sixteenths);
    // A foot is 12 x 16 = 192 sixteenths: 1' 2-3/16" gives 192 + 32 + 3 = 227. The LL factors keep
    // a large count of feet from overflowing int.
    const long long magnitude = feet * 192LL + inches * 16LL + sixteenths;
    // The sign applies to the whole length, not to the feet alone: -1' 2" is -224.
    return negative ? -magnitude : magnitude;
}

}  // namespace

// Expects parts already carried over: inches below 12, sixteenths below 16, none negative. Zero
// parts are left out, so 1, 2, 3 gives 1' 2-3/16", while 1, 2, 0 gives 1' 2" and 0, 0, 5 gives
// 5/16".
std::string formatFeetInchesSixteenths(bool negative, int feet, int inches, int sixteenths)
{
    std::string text;
    if (negative)
        text += '-';
    if (feet > 0) {
        text += std::to_string(feet) + "'";
        if (inches > 0)
            text += ' ';
    }
    if (inches > 0)
        text += std::to_string(inches) + (sixteenths == 0 ? "\"" : "-");
    if (sixteenths > 0)
        text += std::to_string(sixteenths) + "/16\"";
    return text;
}

MyQLineEdit::MyQLineEdit(PlacementPopUp* popUp, QWidget* parent, const char* name, bool translation)
    : QLineEdit(parent), popUp_(popUp), translation_(translation)
{
    setObjectName(name);
}

void MyQLineEdit::mousePressEvent(QMouseEvent* event)
{
    // A click switches the step field to lengths or degrees to suit this field; moving in with the
    // Tab key does not pass here.
    if (popUp_)
        popUp_->setSteppingMode(translation_);
    QLineEdit::mousePressEvent(event);
}

// The form starts without a parent, because the frame that will hold it is made afterwards. It
// then goes into the frame's contents area, and the frame gets a pointer back to this dialog. The
// border is 8 wider and 28 higher than the 460 x 375 form, so a change of the form's size touches
// the frame, border and resize calls together.
PlacementPopUp::PlacementPopUp(QWidget* frameParent, const char* name) : QWidget(nullptr)
{
    if (name)
        setObjectName(name);
    buildForm();
    frame = new BackingFrame(frameParent, 0, 460, 375);
    frame->setBorder(468, 403, false, -1, -1);
    resize(460, 375);
    setAutoFillBackground(true);
    QWidget::setParent(frame->contentsArea());
    move(0, 0);
    frame->setFocusProxy(frame->contentsArea());
    frame->setParent(static_cast<ParentFunctions*>(this));
    frame->resizeEnabled = false;
    frame->resetHotSpotCursors();
    frame->show();
}

PlacementPopUp::~PlacementPopUp()
{
    if (!frame)
        return;
    // The frame holds this dialog: take it out first, so that deleting the
    // frame does not delete it a second time.
    BackingFrame* holder = frame;
    // Cleared before the frame is hidden and deleted, so a call back into this dialog meanwhile
    // finds no frame to work on.
    frame = nullptr;
    holder->nullParent();
    holder->hide();
    QWidget::setParent(nullptr);
    delete holder;
}

// Makes the widgets first and connects their signals last, so the starting texts set here do not
// run the typing checks. Those texts are fillers until populateFields runs.
void PlacementPopUp::buildForm()
{
    setWindowTitle(tr("Generic Placement"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);

    GroupBox40 = new QGroupBox(tr("Name"), this);
    GroupBox40->setObjectName("GroupBox40");
    GroupBox40->setToolTip(tr("The name of the object/viewpoint being repositioned."));
    GroupBox40->setMaximumWidth(300);
    auto* nameLayout = new QHBoxLayout(GroupBox40);
    nameTextBox = new QLineEdit(GroupBox40);
    nameTextBox->setObjectName("nameTextBox");
    nameTextBox->setReadOnly(true);
    nameLayout->addWidget(nameTextBox);
    grid->addWidget(GroupBox40, 0, 0, 1, 3);

    auto coordinateGroup = [this](const QString& title, const char* name, const QString& tip, int minimumWidth) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(name);
        box->setToolTip(tip);
        box->setMinimumWidth(minimumWidth);
        return box;
    };
    transFrame = coordinateGroup(tr("Translation"), "transFrame", tr("Translation coordinates along the Cartesian axes."),
                                 210);
    rotFrame = coordinateGroup(tr("Rotation"), "rotFrame", tr("Rotation coordinates about the Cartesian axes."), 200);
    auto* transGrid = new QGridLayout(transFrame);
    auto* rotGrid = new QGridLayout(rotFrame);
    const char* const rotUnitNames[3] = {"rotUnits", "rotUnits_2", "rotUnits_3"};
    // i is the axis: it picks the row in both grids and the place in the widget arrays, which the
    // x, y and z handlers later index.
    for (int i = 0; i < 3; ++i) {
        const QString letter = axisLetters[i];
        const QString label = tr(i == 0 ? "X:" : i == 1 ? "Y:"
                                                        : "Z:");

        transLabels[i] = new QLabel(label, transFrame);
        transLabels[i]->setObjectName(letter + "Label");
        // The byte array from toLatin1 is a temporary that lives until the constructor returns, by
        // which time the name has been copied into the object name.
        transInputs[i] = new MyQLineEdit(this, transFrame, (letter + "TransInput").toLatin1().constData(), true);
        transInputs[i]->setText("0.0001");
        transUp[i] = arrowButton(transFrame, letter + "TransSpinBoxUpArrow", Qt::UpArrow);
        transDown[i] = arrowButton(transFrame, letter + "TransSpinBoxDownArrow", Qt::DownArrow);
        transUnits[i] = new QLabel(tr("m"), transFrame);
        transUnits[i]->setObjectName(letter + "TransUnits");
        transUnits[i]->setMinimumWidth(30);
        auto* transArrows = new QVBoxLayout;
        transArrows->setSpacing(0);
        transArrows->addWidget(transUp[i]);
        transArrows->addWidget(transDown[i]);
        transGrid->addWidget(transLabels[i], i, 0);
        transGrid->addWidget(transInputs[i], i, 1);
        transGrid->addLayout(transArrows, i, 2);
        transGrid->addWidget(transUnits[i], i, 3);

        rotLabels[i] = new QLabel(label, rotFrame);
        rotLabels[i]->setObjectName(letter + "Label_2");
        rotInputs[i] = new MyQLineEdit(this, rotFrame, (letter + "RotInput").toLatin1().constData(), false);
        rotInputs[i]->setText("0.0001");
        rotUp[i] = arrowButton(rotFrame, letter + "RotSpinBoxUpArrow", Qt::UpArrow);
        rotDown[i] = arrowButton(rotFrame, letter + "RotSpinBoxDownArrow", Qt::DownArrow);
        rotUnits[i] = new QLabel(tr("degs"), rotFrame);
        rotUnits[i]->setObjectName(rotUnitNames[i]);
        rotUnits[i]->setMinimumWidth(35);
        auto* rotArrows = new QVBoxLayout;
        rotArrows->setSpacing(0);
        rotArrows->addWidget(rotUp[i]);
        rotArrows->addWidget(rotDown[i]);
        rotGrid->addWidget(rotLabels[i], i, 0);
        rotGrid->addWidget(rotInputs[i], i, 1);
        rotGrid->addLayout(rotArrows, i, 2);
        rotGrid->addWidget(rotUnits[i], i, 3);
    }
    grid->addWidget(transFrame, 1, 0, 1, 2);
    grid->addWidget(rotFrame, 1, 2);

    stepSizeGroupBox = new QGroupBox(tr("Step Size"), this);
    stepSizeGroupBox->setObjectName("stepSizeGroupBox");
    stepSizeGroupBox->setToolTip(tr("Resultant increment/decrement of translation or rotation when using arrows."));
    stepSizeGroupBox->setMinimumSize(170, 55);
    auto* stepLayout = new QHBoxLayout(stepSizeGroupBox);
    stepSizeTextField = new QLineEdit(stepSizeGroupBox);
    stepSizeTextField->setObjectName("stepSizeTextField");
    stepSizeTextField->setText("0.0300");
    stepSizeUnits = new QLabel(tr("m"), stepSizeGroupBox);
    stepSizeUnits->setObjectName("stepSizeUnits");
    stepSizeUnits->setMinimumWidth(35);
    stepLayout->addWidget(stepSizeTextField);
    stepLayout->addWidget(stepSizeUnits);
    grid->addWidget(stepSizeGroupBox, 2, 0);

    autoCheckBox = new QCheckBox(tr("Dynamic Placement"), this);
    autoCheckBox->setObjectName("autoCheckBox");
    autoCheckBox->setToolTip(tr("See online help for details."));
    autoCheckBox->setEnabled(false);
    autoCheckBox->hide();
    grid->addWidget(autoCheckBox, 2, 1, 1, 2);

    ButtonGroup4 = new QGroupBox(tr("Reference Frame"), this);
    ButtonGroup4->setObjectName("ButtonGroup4");
    ButtonGroup4->setToolTip(tr("See online help for details."));
    ButtonGroup4->setMinimumHeight(60);
    auto* frameLayout = new QHBoxLayout(ButtonGroup4);
    auto radio = [this, frameLayout](const QString& text, const char* name) {
        auto* button = new QRadioButton(text, ButtonGroup4);
        button->setObjectName(name);
        // The slots keep at most one on, and all may be off.
        button->setAutoExclusive(false);
        // Hiding does not affect the checked state, so chosenReferenceFrame works while the
        // buttons are out of sight.
        button->hide();
        frameLayout->addWidget(button);
        return button;
    };
    firstRadioButton = radio(tr("Connector/Local"), "firstRadioButton");
    firstRadioButton->setEnabled(false);
    viewpointRadioButton = radio(tr("Viewpoint"), "viewpointRadioButton");
    worldviewRadioButton = radio(tr("Worldview"), "worldviewRadioButton");
    rotationRadioButton = radio(tr("Rotation Point"), "rotationRadioButton");
    ButtonGroup4->hide();
    grid->addWidget(ButtonGroup4, 3, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttonCopy = pushButton(this, "buttonCopy", tr("Copy"), tr("Copy the transform as 6 comma-deparated values."));
    buttonApply = pushButton(this, "buttonApply", tr("Apply"), tr("Apply repositioning."));
    buttonApply->setDefault(true);
    buttonReset = pushButton(this, "buttonReset", tr("Reset"), tr("Reset the parameters to initial values."));
    buttonClose = pushButton(this, "buttonClose", tr("Close"), tr("Close the dialogue."));
    buttons->addWidget(buttonCopy);
    buttons->addStretch();
    buttons->addWidget(buttonApply);
    buttons->addWidget(buttonReset);
    buttons->addWidget(buttonClose);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // Group box titles bold, every other text normal.
    QFont normal = font();
    normal.setWeight(QFont::Normal);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<QGroupBox*>(child))
            child->setFont(bold);
    }
    // A group box passes its font to the widgets inside it, so these need a normal weight of their
    // own or they would turn bold.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!qobject_cast<QGroupBox*>(child))
            child->setFont(normal);
    }

    // Each call places the second widget right after the first, so the chain has to be built from
    // front to back.
    setTabOrder(nameTextBox, transInputs[0]);
    setTabOrder(transInputs[0], transInputs[1]);
    setTabOrder(transInputs[1], transInputs[2]);
    setTabOrder(transInputs[2], rotInputs[0]);
    setTabOrder(rotInputs[0], rotInputs[1]);
    setTabOrder(rotInputs[1], rotInputs[2]);
    setTabOrder(rotInputs[2], stepSizeTextField);
    setTabOrder(stepSizeTextField, autoCheckBox);
    setTabOrder(autoCheckBox, firstRadioButton);
    setTabOrder(firstRadioButton, viewpointRadioButton);
    setTabOrder(viewpointRadioButton, worldviewRadioButton);
    setTabOrder(worldviewRadioButton, rotationRadioButton);

    // Return takes a value over; textChanged checks the text while it is typed. textChanged also
    // fires for texts set by code, which is why writeField blocks it.
    connect(stepSizeTextField, &QLineEdit::returnPressed, this, &PlacementPopUp::stepSizeApply);
    connect(stepSizeTextField, &QLineEdit::textChanged, this, &PlacementPopUp::stepSizeChanged);
    using Slot = void (PlacementPopUp::*)();
    using TextSlot = void (PlacementPopUp::*)(const QString&);
    // These tables are indexed by axis, so each must list its handlers in the order x, y, z.
    const Slot transApplies[3] = {&PlacementPopUp::xTransApply, &PlacementPopUp::yTransApply,
                                  &PlacementPopUp::zTransApply};
    const TextSlot transChanges[3] = {&PlacementPopUp::xTransChanged, &PlacementPopUp::yTransChanged,
                                      &PlacementPopUp::zTransChanged};
    const Slot transUps[3] = {&PlacementPopUp::xTransSpinUp, &PlacementPopUp::yTransSpinUp,
                              &PlacementPopUp::zTransSpinUp};
    const Slot transDowns[3] = {&PlacementPopUp::xTransSpinDown, &PlacementPopUp::yTransSpinDown,
                                &PlacementPopUp::zTransSpinDown};
    const Slot rotApplies[3] = {&PlacementPopUp::xRotApply, &PlacementPopUp::yRotApply, &PlacementPopUp::zRotApply};
    const TextSlot rotChanges[3] = {&PlacementPopUp::xRotChanged, &PlacementPopUp::yRotChanged,
                                    &PlacementPopUp::zRotChanged};
    const Slot rotUps[3] = {&PlacementPopUp::xRotSpinUp, &PlacementPopUp::yRotSpinUp, &PlacementPopUp::zRotSpinUp};
    const Slot rotDowns[3] = {&PlacementPopUp::xRotSpinDown, &PlacementPopUp::yRotSpinDown,
                              &PlacementPopUp::zRotSpinDown};
    for (int i = 0; i < 3; ++i) {
        connect(transInputs[i], &QLineEdit::returnPressed, this, transApplies[i]);
        connect(transInputs[i], &QLineEdit::textChanged, this, transChanges[i]);
        connect(transUp[i], &QToolButton::clicked, this, transUps[i]);
        connect(transDown[i], &QToolButton::clicked, this, transDowns[i]);
        connect(rotInputs[i], &QLineEdit::returnPressed, this, rotApplies[i]);
        connect(rotInputs[i], &QLineEdit::textChanged, this, rotChanges[i]);
        connect(rotUp[i], &QToolButton::clicked, this, rotUps[i]);
        connect(rotDown[i], &QToolButton::clicked, this, rotDowns[i]);
    }
    connect(autoCheckBox, &QCheckBox::toggled, this, &PlacementPopUp::autoUpdate);
    connect(buttonReset, &QPushButton::clicked, this, &PlacementPopUp::reset);
    connect(buttonApply, &QPushButton::clicked, this, &PlacementPopUp::apply);
    // This is the class's own close with the question about changes, which hides QWidget::close.
    connect(buttonClose, &QPushButton::clicked, this, &PlacementPopUp::close);
    connect(buttonCopy, &QPushButton::clicked, this, &PlacementPopUp::copy);
    // toggled, unlike clicked, also fires when code calls setChecked, so the buttons stay
    // exclusive for choices made by the dialog itself.
    connect(firstRadioButton, &QRadioButton::toggled, this, &PlacementPopUp::radioBttn1);
    connect(viewpointRadioButton, &QRadioButton::toggled, this, &PlacementPopUp::radioBttn2);
    connect(worldviewRadioButton, &QRadioButton::toggled, this, &PlacementPopUp::radioBttn3);
    connect(rotationRadioButton, &QRadioButton::toggled, this, &PlacementPopUp::radioBttn4);
}

// ---- fields ------------------------------------------------------------------

void PlacementPopUp::writeField(QLineEdit* field, const QString& text)
{
    // A text the dialog writes is checked by its caller; the typing check
    // must not see it as an edit.
    const QSignalBlocker blocker(field);
    // The saved text is not renewed while signals are blocked. A caller has to store it as well,
    // or the next refused keystroke would bring back an older text.
    field->setText(text);
}

// Returns the coordinates as one comma-separated text, which writeTranslationFields splits again.
// readTranslationFields makes the same choice between the window and the plain unit functions, so
// a text is read back by the counterpart of what wrote it.
std::string PlacementPopUp::formatTranslation(const Vector& translation)
{
    const bool world = translationWorldFlag();
    if (PlacementWindow* window = getThreeDrawWindow())
        return window->formatPosition(translation, world);
    return formatPositionInUnits(translation, Vector(), false);
}

// One answer stands for the three fields together, so callers take over the whole vector or none
// of it.
bool PlacementPopUp::readTranslationFields(Vector& out)
{
    const bool world = translationWorldFlag();
    if (PlacementWindow* window = getThreeDrawWindow())
        return window->readPositionFields(out, transInputs[0], transInputs[1], transInputs[2], translationMinimum,
                                          translationMaximum, world);
    return readPositionFieldsInUnits(out, transInputs[0], transInputs[1], transInputs[2], translationMinimum,
                                     translationMaximum, Vector(), false);
}

void PlacementPopUp::writeTranslationFields(const Vector& translation)
{
    const std::vector<std::string> parts = splitString(formatTranslation(translation), ",");
    // Anything but three parts leaves the fields as they were rather than filling some of them.
    if (parts.size() != 3)
        return;
    for (int i = 0; i < 3; ++i)
        writeField(transInputs[i], QString::fromStdString(parts[i]));
}

// Loads the form from the getters: name, coordinates, angles, step and reference frame, then the
// saved texts and unit labels. The saved texts are copied from the fields, so they have to come
// after the fields are written. The answer is 0 in every case.
int PlacementPopUp::populateFields(const char* title)
{
    trace("PlacementPopUp::populateFields");
    nameTextBox->setText(QString::fromStdString(baseName(title)));
    Vector translation;
    getTranslationVector(translation);
    writeTranslationFields(translation);
    for (int i = 0; i < 3; ++i) {
        const std::string what = std::string(axisCapitals[i]) + " Rotation";
        // Bounding affects the shown text and raises a status message; the target keeps its own
        // angle.
        const double r = bounded(getRotationDegs(i), rotationMinimum, rotationMaximum, what.c_str());
        writeField(rotInputs[i], sixDecimals(r));
    }
    const double shownStep =
        bounded(stepTranslation, stepMinimum, stepMaximum, "Step size (for Translation)");
    writeField(stepSizeTextField, filterUnits(shownStep, false));
    // The field shows the length step at first, so the rotation step goes just into its saved
    // text.
    savedStepNumber = sixDecimals(bounded(stepRotation, stepMinimum, stepMaximum, "Step size (for Rotation)"));
    autoCheckBox->setChecked(false);
    chooseWorldview();
    for (int i = 0; i < 3; ++i) {
        savedTrans[i] = transInputs[i]->text();
        savedRot[i] = rotInputs[i]->text();
    }
    savedStepLength = stepSizeTextField->text();
    // Has to agree with the length just written to the step field, since readStepField and
    // stepSizeChanged judge the text by it.
    steppingTranslatn = true;
    for (QLabel* units : transUnits)
        updateUnitsWidgets(units);
    updateUnitsWidgets(stepSizeUnits);
    transInputs[0]->setFocus();
    return 0;
}

// Called after edits: the values come back from the target, so a refused or adjusted entry is
// replaced by what is really held. The step field is not touched.
void PlacementPopUp::updateTransformFields()
{
    trace("PlacementPopUp::updateTransformFields");
    Vector translation;
    getTranslationVector(translation);
    writeTranslationFields(translation);
    for (int i = 0; i < 3; ++i)
        writeField(rotInputs[i], sixDecimals(getRotationDegs(i)));
    for (int i = 0; i < 3; ++i) {
        savedTrans[i] = transInputs[i]->text();
        savedRot[i] = rotInputs[i]->text();
    }
}

void PlacementPopUp::blankFields()
{
    trace("PlacementPopUp::blankFields");
    nameTextBox->setText("[nothing selected]");
    for (int i = 0; i < 3; ++i) {
        writeField(transInputs[i], QString());
        writeField(rotInputs[i], QString());
        // Emptied too, so that a refused keystroke puts back a blank and not a number of the
        // former target.
        savedTrans[i].clear();
        savedRot[i].clear();
    }
    writeField(stepSizeTextField, QString());
    savedStepLength.clear();
    savedStepNumber.clear();
}

// ---- step field ----------------------------------------------------------------

void PlacementPopUp::setSteppingMode(bool translation)
{
    if (placementDebug)
        runLog << "PlacementPopUp::setSteppingMode : steppingTranslatn = " << (translation ? 1 : 0) << std::endl;
    // One field serves both steps and this flag tells which. Text, saved text and unit label have
    // to change together with it, because the typing check picks its rule by the flag.
    steppingTranslatn = translation;
    if (translation) {
        // The clamp concerns the shown text; stepTranslation itself is left as it is.
        const QString text = filterUnits(std::clamp(stepTranslation, stepMinimum, stepMaximum), false);
        writeField(stepSizeTextField, text);
        savedStepLength = text;
        savedStepNumber = sixDecimals(stepTranslation);
        updateUnitsWidgets(stepSizeUnits);
    } else {
        const QString text = sixDecimals(std::clamp(stepRotation, stepMinimum, stepMaximum));
        writeField(stepSizeTextField, text);
        savedStepNumber = text;
        savedStepLength = filterUnits(stepRotation, false);
        stepSizeUnits->setText(tr("degs"));
    }
}

void PlacementPopUp::readStepField()
{
    double value = 0.0;
    // The typed step must lie within the field's bounds themselves: the
    // rule's tolerance would let a zero or negative step through, with which
    // the arrows would stand still or run backwards.
    const bool length = steppingTranslatn;
    const bool accepted = numberInputApplyFirewall(stepSizeTextField, length, &value, stepMinimum, stepMaximum) == 0 &&
                          value >= stepMinimum && value <= stepMaximum;
    // A refused text leaves the stored step alone, and the field is rewritten from that step
    // either way, so an accepted entry also comes back in the dialog's own format.
    if (length) {
        if (accepted)
            stepTranslation = value;
        const QString text = filterUnits(stepTranslation, false);
        writeField(stepSizeTextField, text);
        savedStepLength = text;
        savedStepNumber = sixDecimals(stepTranslation);
    } else {
        if (accepted)
            stepRotation = value;
        const QString text = sixDecimals(stepRotation);
        writeField(stepSizeTextField, text);
        savedStepNumber = text;
        savedStepLength = filterUnits(stepRotation, false);
    }
}

void PlacementPopUp::stepSizeApply()
{
    trace("PlacementPopUp::stepSizeApply");
    if (!target)
        return;
    readStepField();
}

void PlacementPopUp::stepSizeChanged(const QString&)
{
    trace("PlacementPopUp::stepSizeChanged");
    // The same field holds a length or a plain number, so both the rule and the saved text follow
    // the mode.
    if (steppingTranslatn)
        numberInputChangeFirewall(stepSizeTextField, &savedStepLength, true);
    else
        numberInputChangeFirewall(stepSizeTextField, &savedStepNumber, false);
}

// ---- coordinate fields -----------------------------------------------------------

void PlacementPopUp::transApply(int axis)
{
    trace(std::string("PlacementPopUp::") + axisLetters[axis] + "TransApply");
    if (!target)
        return;
    Vector translation;
    // Return in one field takes over the three fields together, so pending edits in the other two
    // are applied as well.
    if (readTranslationFields(translation))
        setTranslation(translation);
    // Runs after a refusal too, which brings the target's values back into the fields.
    updateTransformFields();
}

void PlacementPopUp::transChanged(int axis)
{
    trace(std::string("PlacementPopUp::") + axisLetters[axis] + "TransChanged");
    numberInputChangeFirewall(transInputs[axis], &savedTrans[axis], true);
}

void PlacementPopUp::rotApply(int axis)
{
    trace(std::string("PlacementPopUp::") + axisLetters[axis] + "RotApply");
    if (!target)
        return;
    double degrees = 0.0;
    // Unlike the translation, one angle is checked and set alone; pending text in the other two
    // fields is left as it is.
    if (numberInputApplyFirewall(rotInputs[axis], false, &degrees, rotationMinimum, rotationMaximum) == 0) {
        setRotationDegs(degrees, axis);
        placementChanged = true;
    }
    // Read back from the target, so a refused angle gives way to the held one, and the saved text
    // follows.
    const QString text = sixDecimals(getRotationDegs(axis));
    writeField(rotInputs[axis], text);
    savedRot[axis] = text;
}

void PlacementPopUp::rotChanged(int axis)
{
    trace(std::string("PlacementPopUp::") + axisLetters[axis] + "RotChanged");
    numberInputChangeFirewall(rotInputs[axis], &savedRot[axis], false);
}

void PlacementPopUp::transSpin(int axis, int direction)
{
    trace(std::string("PlacementPopUp::") + axisLetters[axis] + "TransSpin");
    // With unit setting 2 the arrows work on the feet and inches text itself and end in
    // transApply; the other settings go through step().
    if (currentIOUnits() == 2) {
        feetInchesSpin(axis, direction);
        return;
    }
    if (!target)
        return;
    // The arrows of this group move by the length step, so the step field is switched to show it.
    if (!steppingTranslatn)
        setSteppingMode(true);
    step(true, axis, direction);
    placementChanged = true;
    updateTransformFields();
}

void PlacementPopUp::feetInchesSpin(int axis, int direction)
{
    if (!target)
        return;
    // Must come before the step is read below: the field could still hold degrees.
    if (!steppingTranslatn)
        setSteppingMode(true);
    // Sixteenths of an inch are exact in this notation; stepping the metre
    // value would leave rounding crumbs in the text.
    const long long value = signedSixteenths(transInputs[axis]->text().toStdString());
    // Taken from the field's text, so a typed step counts here before Return is pressed.
    const long long stepSize = signedSixteenths(stepSizeTextField->text().toStdString());
    // Example: 1' 2-3/16" is 227 and a step of 1" is 16; downwards that leaves 211.
    const long long result = value + direction * stepSize;
    // Texts far beyond the translation bounds stay countable; reading the
    // field back refuses them.
    const int magnitude = static_cast<int>(std::min<long long>(std::llabs(result), 2147483647LL));
    // 211 becomes 211 / 192 = 1 foot, 19 / 16 = 1 inch and 211 % 16 = 3, written 1' 1-3/16". The
    // sign is passed apart because % on a negative number would give negative parts.
    const std::string text =
        formatFeetInchesSixteenths(result < 0, magnitude / 192, magnitude % 192 / 16, magnitude % 16);
    writeField(transInputs[axis], QString::fromStdString(text));
    // Goes the same way as a typed entry, so the bounds and the read-back from the target apply
    // here too.
    transApply(axis);
}

void PlacementPopUp::rotSpin(int axis, int direction)
{
    trace(std::string("PlacementPopUp::") + axisLetters[axis] + "RotSpin");
    if (!target)
        return;
    if (steppingTranslatn)
        setSteppingMode(false);
    // A turn in the chosen reference frame can change the three angles and the position at once;
    // hence the full refresh afterwards.
    step(false, axis, direction);
    placementChanged = true;
    updateTransformFields();
}

// The slots give each signal its axis, 0 to 2 for x, y, z, and the arrows a direction of 1 for up
// and -1 for down.
void PlacementPopUp::xRotApply() { rotApply(0); }
void PlacementPopUp::xRotChanged(const QString&) { rotChanged(0); }
void PlacementPopUp::xRotSpinUp() { rotSpin(0, 1); }
void PlacementPopUp::xRotSpinDown() { rotSpin(0, -1); }
void PlacementPopUp::xTransApply() { transApply(0); }
void PlacementPopUp::xTransChanged(const QString&) { transChanged(0); }
void PlacementPopUp::xTransSpinUp() { transSpin(0, 1); }
void PlacementPopUp::xTransSpinDown() { transSpin(0, -1); }
void PlacementPopUp::yRotApply() { rotApply(1); }
void PlacementPopUp::yRotChanged(const QString&) { rotChanged(1); }
void PlacementPopUp::yRotSpinUp() { rotSpin(1, 1); }
void PlacementPopUp::yRotSpinDown() { rotSpin(1, -1); }
void PlacementPopUp::yTransApply() { transApply(1); }
void PlacementPopUp::yTransChanged(const QString&) { transChanged(1); }
void PlacementPopUp::yTransSpinUp() { transSpin(1, 1); }
void PlacementPopUp::yTransSpinDown() { transSpin(1, -1); }
void PlacementPopUp::zRotApply() { rotApply(2); }
void PlacementPopUp::zRotChanged(const QString&) { rotChanged(2); }
void PlacementPopUp::zRotSpinUp() { rotSpin(2, 1); }
void PlacementPopUp::zRotSpinDown() { rotSpin(2, -1); }
void PlacementPopUp::zTransApply() { transApply(2); }
void PlacementPopUp::zTransChanged(const QString&) { transChanged(2); }
void PlacementPopUp::zTransSpinUp() { transSpin(2, 1); }
void PlacementPopUp::zTransSpinDown() { transSpin(2, -1); }

// ---- buttons ---------------------------------------------------------------------

void PlacementPopUp::autoUpdate(bool on)
{
    trace("PlacementPopUp::autoUpdate");
    // Also reached when populateFields or reset clears a ticked box, as toggled fires for changes
    // made by code.
    if (target)
        dynamic(on);
}

void PlacementPopUp::applyFields()
{
    if (!target)
        return;
    Vector translation;
    if (readTranslationFields(translation))
        setTranslation(translation);
    // Translation and angles are judged separately: if the y angle is refused, the translation and
    // the x and z angles can still be set, and y shows its held value after the refresh.
    for (int i = 0; i < 3; ++i) {
        double degrees = 0.0;
        if (numberInputApplyFirewall(rotInputs[i], false, &degrees, rotationMinimum, rotationMaximum) == 0)
            setRotationDegs(degrees, i);
    }
    updateTransformFields();
    // A step typed without Return is taken over here as well.
    readStepField();
    placementChanged = false;
    recordApply();
}

void PlacementPopUp::apply()
{
    trace("PlacementPopUp::apply");
    applyFields();
}

void PlacementPopUp::reset()
{
    trace("PlacementPopUp::reset");
    if (!target)
        return;
    // First the target goes back, then the fields are read from it; the other way round they would
    // show the abandoned values.
    resetMembers();
    // The length step is held in metres whatever the display units, so its text is made with
    // filterUnits below; the rotation step is in degrees.
    stepTranslation = 0.01;
    stepRotation = 1.0;
    updateTransformFields();
    const QString text = filterUnits(0.01, false);
    writeField(stepSizeTextField, text);
    savedStepLength = text;
    savedStepNumber = sixDecimals(1.0);
    autoCheckBox->setChecked(false);
    chooseWorldview();
    // The field now shows a length again, so mode and label follow even when the arrows last
    // worked in degrees.
    steppingTranslatn = true;
    updateUnitsWidgets(stepSizeUnits);
    transInputs[0]->setFocus();
    placementChanged = false;
}

void PlacementPopUp::close()
{
    closeWithCheck();
}

// Copies what the fields show, so text not yet applied is included. The result is three
// coordinates and three angles in radians with five commas: an angle of 90.000000 is copied as
// 1.57079633.
void PlacementPopUp::copy()
{
    if (!target)
        return;
    Vector translation;
    if (!readTranslationFields(translation))
        return;
    std::string text;
    char number[64];
    const double values[3] = {translation.x, translation.y, translation.z};
    for (double value : values) {
        std::snprintf(number, sizeof number, "%.8f,", value);
        text += number;
    }
    for (int i = 0; i < 3; ++i) {
        const double radians = leadingNumber(rotInputs[i]->text().toStdString()) * std::numbers::pi / 180.0;
        std::snprintf(number, sizeof number, i < 2 ? "%.8f," : "%.8f", radians);
        text += number;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}

// Asks when placementChanged is set. Answer 1 calls recordApply without reading the fields again,
// so text typed but not entered is not taken over; any other answer takes the target back through
// resetMembers. The frame is hidden, not deleted, so activate or showPopUp can bring it back.
void PlacementPopUp::closeWithCheck()
{
    if (placementChanged) {
        if (showMessage("Placement has changed.\nDo you want to save the changes?.", 3) == 1) {
            if (target)
                recordApply();
        } else if (target) {
            resetMembers();
        }
        // Cleared after either answer, so a second close does not ask again.
        placementChanged = false;
    }
    if (frame)
        frame->hide();
}

// ---- reference frame ---------------------------------------------------------------

void PlacementPopUp::radioButtonOn(int index, bool on)
{
    // Switching off needs no work, and this return also ends the chain: the setChecked(false)
    // calls below fire the other buttons' slots, which come here with false.
    if (!on)
        return;
    QRadioButton* const buttons[4] = {firstRadioButton, viewpointRadioButton, worldviewRadioButton,
                                      rotationRadioButton};
    for (int i = 0; i < 4; ++i)
        if (i != index)
            buttons[i]->setChecked(false);
}

void PlacementPopUp::radioBttn1(bool on) { radioButtonOn(0, on); }
void PlacementPopUp::radioBttn2(bool on) { radioButtonOn(1, on); }
void PlacementPopUp::radioBttn3(bool on) { radioButtonOn(2, on); }
void PlacementPopUp::radioBttn4(bool on) { radioButtonOn(3, on); }

void PlacementPopUp::chooseWorldview()
{
    worldviewRadioButton->setChecked(true);
    // Already on: its slot did not run, so make sure the others are off.
    radioButtonOn(2, true);
}

// step() in the object dialog picks its axes and centre by this index, so the order here must
// match radioButtonOn and the slots' numbers. -1 stands for no button on, which a second click on
// the lit button brings about.
int PlacementPopUp::chosenReferenceFrame() const
{
    const QRadioButton* const buttons[4] = {firstRadioButton, viewpointRadioButton, worldviewRadioButton,
                                            rotationRadioButton};
    for (int i = 0; i < 4; ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

// ---- frame -------------------------------------------------------------------------

void PlacementPopUp::dismiss()
{
    closeWithCheck();
}

// Forgets the frame without deleting it; afterwards the destructor leaves it alone and the frame
// calls, which test the pointer, do nothing.
void PlacementPopUp::baseDestroyed()
{
    frame = nullptr;
}

void PlacementPopUp::activate()
{
    if (!frame)
        return;
    frame->activateButton();
    frame->show();
}

void PlacementPopUp::setFrameTitle(const char* title)
{
    // A title of "models/valve" is shown as "valve [placement]".
    if (frame)
        frame->setTitle(QString::fromStdString(baseName(title) + " [placement]"));
}

void PlacementPopUp::setFrameBorderColour(int colour)
{
    if (frame)
        frame->setBorderColour(colour);
}

// Copy and Close are left alone, so the dialog can still be closed with the controls off.
void PlacementPopUp::setControlsEnabled(bool enabled)
{
    for (int i = 0; i < 3; ++i) {
        transInputs[i]->setEnabled(enabled);
        rotInputs[i]->setEnabled(enabled);
        transUp[i]->setEnabled(enabled);
        transDown[i]->setEnabled(enabled);
        rotUp[i]->setEnabled(enabled);
        rotDown[i]->setEnabled(enabled);
    }
    stepSizeTextField->setEnabled(enabled);
    for (QRadioButton* button : {firstRadioButton, viewpointRadioButton, worldviewRadioButton, rotationRadioButton})
        button->setEnabled(enabled);
    buttonApply->setEnabled(enabled);
    buttonReset->setEnabled(enabled);
    // The object dialog has no dynamic placement: its box stays disabled.
    autoCheckBox->setEnabled(enabled && !isObjectPlacement());
}

// Unlike activate, this also restores the frame and brings it into the workspace view.
void PlacementPopUp::showPopUp()
{
    if (!frame)
        return;
    frame->activateButton();
    frame->restoreAndShow();
    moveIntoWorkspaceView(frame);
}
