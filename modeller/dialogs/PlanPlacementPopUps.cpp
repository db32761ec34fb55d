/*
 * Lets the user place a plan against a model, or a picture against a plan, through two modal
 * forms. Each prompt function copies the target's values, writes them into a dialog, runs it and
 * hands an edited copy back only on acceptance. While the dialog is open its fields hold the
 * values as text: edits pass through numberInputChangeFirewall, and OK applies
 * numberInputApplyFirewall with the limits before closing. A dialog must be populated before it
 * runs, since that also sets the last texts used by the edit checks. The plan dialog drives its
 * fields from one table, the picture dialog one by one.
 */
#include "PlanPlacementPopUps.h"

#include "EntityPromptBoxes.h"
#include "modeller/dialogs/NumberInputFields.h"

#include "modeller/shell/MainWindowServices.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// These serve both the clamping of incoming values and the check of typed ones, so the two cannot
// drift apart. Each is exactly representable as a float, so narrowing it for clamped does not
// shift a bound.
constexpr double lengthLimit = 10000000.0;
constexpr double planRefLimit = 1000000000.0;
constexpr double pictureLimit = 1000000.0;

QString translated(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

QString fixed(const char* format, double value)
{
    // The widest number that the limits let through, -1000000000.000, takes 15 characters, so
    // there is ample room; snprintf would cut a longer text rather than overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return QString::fromLatin1(text);
}

QString length(double metres) { return QString::fromLatin1(filterUnits(metres, false)); }

// Clamps value into [lower, upper], reporting a correction on the status
// line with the message for the bound that was broken.
float clamped(float value, float lower, float upper, const char* belowMessage, const char* aboveMessage)
{
    // Both messages need two %f places, the rejected value first and the bound second. A direction
    // of 400 with bounds -360 and 360 reports 400.000000 and 360.000000 and comes back as 360.
    char text[256];
    if (value < lower) {
        std::snprintf(text, sizeof(text), belowMessage, static_cast<double>(value), static_cast<double>(lower));
        showStatusMessage(text);
        return lower;
    }
    if (value > upper) {
        std::snprintf(text, sizeof(text), aboveMessage, static_cast<double>(value), static_cast<double>(upper));
        showStatusMessage(text);
        return upper;
    }
    return value;
}

float clamped(float value, float limit, const char* message) { return clamped(value, -limit, limit, message, message); }

void boldTitle(QGroupBox* box)
{
    QFont f = box->font();
    f.setBold(true);
    box->setFont(f);
}

// The object name lets the widget be found with findChild, and the parent deletes it, so the
// dialogs can keep bare pointers.
QLineEdit* field(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* f = new QLineEdit(text, parent);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name != nullptr)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Highlight colours show only on selected text, so the whole field is selected to make the red
// visible. The mark disappears from view when the selection goes, though the palette stays until
// clearMark.
void markInvalid(QLineEdit* f)
{
    QPalette p = f->palette();
    p.setColor(QPalette::Highlight, QColor(255, 0, 0));
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    f->setPalette(p);
    f->selectAll();
}

// A default palette sets no colours of its own, so the field takes the inherited ones again.
void clearMark(QLineEdit* f) { f->setPalette(QPalette()); }

}  // namespace

// ============================================================ plan dialog

AttachPlanPopUp::AttachPlanPopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AttachPlanPopUp"));
    setModal(true);
    setFixedSize(500, 525);
    const char* c = "AttachPlanPopUp";
    auto* top = new QVBoxLayout(this);

    auto* fileBox = new QGroupBox(translated(c, "File Parameters"), this);
    fileBox->setObjectName(QStringLiteral("fileGroupBox"));
    fileBox->setFixedSize(380, 130);
    boldTitle(fileBox);
    auto* fileGrid = new QGridLayout(fileBox);
    // The sample texts given to the fields are placeholders that populateFields overwrites. The
    // file name and the dimensions are for information only: they are read-only, have no row in
    // rules() and are not read back.
    planFilenameTextBox = field(fileBox, "planFilenameTextBox", QStringLiteral("filename.dxf"));
    planFilenameTextBox->setReadOnly(true);
    planDimensionsTextBox = field(fileBox, "planDimensionsTextBox", QStringLiteral("1000 (width) x 5000 (height)"));
    planDimensionsTextBox->setReadOnly(true);
    planScaleTextBox = field(fileBox, "planScaleTextBox", QStringLiteral("20000.0"));
    fileGrid->addWidget(label(fileBox, translated(c, "Plan file")), 0, 0);
    fileGrid->addWidget(planFilenameTextBox, 0, 1);
    fileGrid->addWidget(label(fileBox, translated(c, "Dimensions (file units)")), 1, 0);
    fileGrid->addWidget(planDimensionsTextBox, 1, 1);
    fileGrid->addWidget(label(fileBox, translated(c, "Scaling used in file (file units per metre)")), 2, 0);
    fileGrid->addWidget(planScaleTextBox, 2, 1);
    top->addWidget(fileBox);

    auto* placement = new QGroupBox(translated(c, "Plan Placement"), this);
    placement->setObjectName(QStringLiteral("placementGroupBox"));
    placement->setToolTip(QString());
    placement->setFixedSize(480, 210);
    boldTitle(placement);
    auto* placementLayout = new QVBoxLayout(placement);
    auto* orientationRow = new QHBoxLayout;
    planOrientationTextBox = field(placement, "planOrientationTextBox", QStringLiteral("67.67"));
    orientationRow->addWidget(label(placement, translated(c, "World's orientation, anticlockwise from plan in file (degs)")));
    orientationRow->addWidget(planOrientationTextBox);
    placementLayout->addLayout(orientationRow);
    placementLayout->addWidget(label(placement,
                                     translated(c, "Choose a reference point that can be identified in both model and plan,\n"
                                                   "then enter the point's coordinates in both reference frames below:")));
    auto* boxes = new QHBoxLayout;
    // The title, like the empty unit labels, depends on the user's units and is filled in by
    // languageChange.
    modelPosGroupBox = new QGroupBox(placement);
    modelPosGroupBox->setObjectName(QStringLiteral("modelPosGroupBox"));
    modelPosGroupBox->setToolTip(translated(c, "The coordinates of the reference point within the model.\n"
                                               "(E.g. from 3D Window Options->Eye Position.)"));
    auto* modelGrid = new QGridLayout(modelPosGroupBox);
    modelRefPointXTextField = field(modelPosGroupBox, "modelRefPointXTextField");
    modelRefPointYTextField = field(modelPosGroupBox, "modelRefPointYTextField");
    xModelUnits = label(modelPosGroupBox, QString(), "xModelUnits");
    yModelUnits = label(modelPosGroupBox, QString(), "yModelUnits");
    modelGrid->addWidget(label(modelPosGroupBox, translated(c, "X")), 0, 0);
    modelGrid->addWidget(modelRefPointXTextField, 0, 1);
    modelGrid->addWidget(xModelUnits, 0, 2);
    modelGrid->addWidget(label(modelPosGroupBox, translated(c, "Y")), 1, 0);
    modelGrid->addWidget(modelRefPointYTextField, 1, 1);
    modelGrid->addWidget(yModelUnits, 1, 2);
    auto* planPos = new QGroupBox(translated(c, "Position within plan (DXF units)"), placement);
    planPos->setObjectName(QStringLiteral("planPosGroupBox"));
    planPos->setToolTip(translated(c, "The coordinates of the reference point within the plan.\n"
                                      "(Right-click within the stand-alone plan.)"));
    auto* planGrid = new QGridLayout(planPos);
    planRefPointXTextField = field(planPos, "planRefPointXTextField");
    planRefPointYTextField = field(planPos, "planRefPointYTextField");
    planGrid->addWidget(label(planPos, translated(c, "X")), 0, 0);
    planGrid->addWidget(planRefPointXTextField, 0, 1);
    planGrid->addWidget(label(planPos, translated(c, "DXF units")), 0, 2);
    planGrid->addWidget(label(planPos, translated(c, "Y")), 1, 0);
    planGrid->addWidget(planRefPointYTextField, 1, 1);
    planGrid->addWidget(label(planPos, translated(c, "DXF units")), 1, 2);
    boxes->addWidget(modelPosGroupBox);
    boxes->addWidget(planPos);
    placementLayout->addLayout(boxes);
    top->addWidget(placement);

    auto* lowerRow = new QHBoxLayout;
    auto* sites = new QGroupBox(translated(c, "Displaying Scan Sites"), this);
    sites->setObjectName(QStringLiteral("scanSitesGroupBox"));
    sites->setToolTip(
        translated(c, "Only scan sites lying within this range will be displayed when the 'Scans' toggle is enabled."));
    boldTitle(sites);
    auto* sitesGrid = new QGridLayout(sites);
    lowerScanLimitField = field(sites, "lowerScanLimitField");
    upperScanLimitField = field(sites, "upperScanLimitField");
    xModelUnits_2 = label(sites, QString(), "xModelUnits_2");
    yModelUnits_2 = label(sites, QString(), "yModelUnits_2");
    sitesGrid->addWidget(label(sites, translated(c, "Lower limit")), 0, 0);
    sitesGrid->addWidget(lowerScanLimitField, 0, 1);
    sitesGrid->addWidget(xModelUnits_2, 0, 2);
    sitesGrid->addWidget(label(sites, translated(c, "Upper limit")), 1, 0);
    sitesGrid->addWidget(upperScanLimitField, 1, 1);
    sitesGrid->addWidget(yModelUnits_2, 1, 2);
    auto* eye = new QGroupBox(translated(c, "Repositioned Eye Height"), this);
    eye->setObjectName(QStringLiteral("eyeHeightGroupBox"));
    eye->setToolTip(translated(c, "Height above the owning plane that will be set within the 3D Modelling Window,\n"
                                  "when repositioning (i.e. double-clicking) within the Plan Window."));
    boldTitle(eye);
    auto* eyeGrid = new QGridLayout(eye);
    eyeHeightTextField = field(eye, "eyeHeightTextField");
    eyeHeightUnits = label(eye, QString(), "eyeHeightUnits");
    eyeGrid->addWidget(label(eye, translated(c, "Eye height")), 0, 0);
    eyeGrid->addWidget(eyeHeightTextField, 0, 1);
    eyeGrid->addWidget(eyeHeightUnits, 0, 2);
    lowerRow->addWidget(sites);
    lowerRow->addWidget(eye);
    top->addLayout(lowerRow);

    auto* buttons = new QHBoxLayout;
    planButtonOk = new QPushButton(translated(c, "OK"), this);
    planButtonOk->setObjectName(QStringLiteral("planButtonOk"));
    planButtonCancel = new QPushButton(translated(c, "Cancel"), this);
    planButtonCancel->setObjectName(QStringLiteral("planButtonCancel"));
    // Return in a field must not close the dialog.
    for (QPushButton* b : {planButtonOk, planButtonCancel}) {
        // Push buttons inside a QDialog are auto-default unless told otherwise, so clearing the
        // default flag alone would still let Return press one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addWidget(planButtonOk);
    buttons->addStretch();
    buttons->addWidget(planButtonCancel);
    top->addLayout(buttons);

    planOrientationTextBox->setToolTip(
        translated(c, "Orientation of the model with respect to the plan. Anticlockwise is positive."));
    planScaleTextBox->setToolTip(translated(c, "The number of file units per metre.\nFor example, if file units are mm this "
                                               "is 1000.0, or if file units are inches this is 1000.0 / 25.4 = 39.3701."));

    // Each call puts its second widget right after its first, so the chain is built from front to
    // back; a new field has to be linked in between its neighbours.
    QWidget::setTabOrder(planFilenameTextBox, planDimensionsTextBox);
    QWidget::setTabOrder(planDimensionsTextBox, planScaleTextBox);
    QWidget::setTabOrder(planScaleTextBox, planOrientationTextBox);
    QWidget::setTabOrder(planOrientationTextBox, modelRefPointXTextField);
    QWidget::setTabOrder(modelRefPointXTextField, modelRefPointYTextField);
    QWidget::setTabOrder(modelRefPointYTextField, planRefPointXTextField);
    QWidget::setTabOrder(planRefPointXTextField, planRefPointYTextField);
    QWidget::setTabOrder(planRefPointYTextField, lowerScanLimitField);
    QWidget::setTabOrder(lowerScanLimitField, upperScanLimitField);
    QWidget::setTabOrder(upperScanLimitField, eyeHeightTextField);
    QWidget::setTabOrder(eyeHeightTextField, planButtonOk);
    QWidget::setTabOrder(planButtonOk, planButtonCancel);

    // OK goes through the checking accept, which may keep the dialog open; Cancel leaves without a
    // check.
    connect(planButtonOk, &QPushButton::clicked, this, &AttachPlanPopUp::accept);
    connect(planButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited is emitted for the user's edits but not for setText, so filling the fields from
    // code does not run these handlers.
    connect(planOrientationTextBox, &QLineEdit::textEdited, this, &AttachPlanPopUp::directionChange);
    connect(planScaleTextBox, &QLineEdit::textEdited, this, &AttachPlanPopUp::scalingChange);
    connect(modelRefPointXTextField, &QLineEdit::textEdited, this, &AttachPlanPopUp::xPosModelChange);
    connect(modelRefPointYTextField, &QLineEdit::textEdited, this, &AttachPlanPopUp::yPosModelChange);
    connect(planRefPointXTextField, &QLineEdit::textEdited, this, &AttachPlanPopUp::xPosPlanChange);
    connect(planRefPointYTextField, &QLineEdit::textEdited, this, &AttachPlanPopUp::yPosPlanChange);
    connect(lowerScanLimitField, &QLineEdit::textEdited, this, &AttachPlanPopUp::lowerScanLimitChanged);
    connect(upperScanLimitField, &QLineEdit::textEdited, this, &AttachPlanPopUp::upperScanLimitChanged);
    connect(eyeHeightTextField, &QLineEdit::textEdited, this, &AttachPlanPopUp::eyeHeightChanged);
    connect(eyeHeightTextField, &QLineEdit::returnPressed, this, &AttachPlanPopUp::eyeHeightApply);

    // Comes after the widgets are built because it writes to the unit labels and the model group
    // box.
    languageChange();
}

void AttachPlanPopUp::languageChange()
{
    const char* c = "AttachPlanPopUp";
    setWindowTitle(translated(c, "Attaching a Plan to a Model"));
    const int units = currentIOUnits();
    // With another unit code the labels and the group title keep their present text, though the
    // window title has already been set.
    if (units != 0 && units != 1 && units != 2)
        return;
    // Only unit 0 gets a label beside the fields; for 1 and 2 the labels are blank and the group
    // title names feet/inches.
    const QString unitText = units == 0 ? QStringLiteral("m") : QString();
    for (QLabel* l : {xModelUnits, yModelUnits, xModelUnits_2, yModelUnits_2, eyeHeightUnits})
        l->setText(unitText);
    modelPosGroupBox->setTitle(units == 0 ? translated(c, "Position within model (metres)")
                                          : translated(c, "Position in model (feet/inches)"));
}

void AttachPlanPopUp::populateFields(const PlanPlacementValues& v)
{
    planFilenameTextBox->setText(QString::fromLocal8Bit(v.filename.c_str()));
    // A zero in either dimension, as in 0 by 5000, counts as an unknown size.
    if (v.width != 0 && v.height != 0) {
        char text[64];
        std::snprintf(text, sizeof(text), "%d (width) x %d", v.width, v.height);
        planDimensionsTextBox->setText(QString::fromLatin1(text));
    } else {
        planDimensionsTextBox->setText(QStringLiteral("UNKNOWN: determine manually."));
    }
    // The scale must stay above zero, so it needs separate bounds instead of the symmetric
    // overload. An incoming 250000 is shown as 100000.000.
    const float scale = clamped(v.scale, 0.000001f, 100000.0f, "INVALID scaling = %f (resetting to %f)",
                                "INVALID scaling  = %f (resetting to %f)");
    planScaleTextBox->setText(fixed("%.3f", scale));
    // The text becomes the dialog's only copy of the value, so getFields later returns it with the
    // precision shown: 67.67 is written, and read back, as 67.7.
    planOrientationTextBox->setText(
        fixed("%.1f", clamped(v.direction, 360.0f, "INVALID angle = %f (resetting to %f)")));
    // Lengths go through filterUnits and so appear in the user's units, which is why their rows in
    // rules() are flagged as lengths. The plan coordinates further down are plain file units with
    // three decimals.
    modelRefPointXTextField->setText(length(
        clamped(v.modelRefPntX, lengthLimit, "INVALID model reference point x = %f (resetting to %f)")));
    modelRefPointYTextField->setText(length(
        clamped(v.modelRefPntY, lengthLimit, "INVALID model reference point y = %f (resetting to %f)")));
    planRefPointXTextField->setText(fixed(
        "%.3f", clamped(v.planRefPntX, planRefLimit, "INVALID plan reference point x = %f (resetting to %f)")));
    planRefPointYTextField->setText(fixed(
        "%.3f", clamped(v.planRefPntY, planRefLimit, "INVALID plan reference point y = %f (resetting to %f)")));
    lowerScanLimitField->setText(length(
        clamped(v.scanSitesLowerLimit, lengthLimit, "INVALID lower scan sites limit = %f (resetting to %f)")));
    upperScanLimitField->setText(length(
        clamped(v.scanSitesUpperLimit, lengthLimit, "INVALID upper scan sites limit = %f (resetting to %f)")));
    eyeHeightTextField->setText(
        length(clamped(v.eyeHeightDbleClick, lengthLimit, "INVALID eye height = %f (resetting to %f)")));
    // The edit handlers have not run, so the last texts are set by hand. Without this the first
    // keystroke would be handled with a last text that is empty or left from an earlier fill.
    FieldRule r[9];
    for (int i = 0, n = rules(r); i < n; ++i)
        *r[i].lastText = r[i].field->text();
}

// The one table of editable fields: the widget, where its last text is kept, whether it is a
// length, and its range. The order is a contract, because getFields pairs row i with target i. A
// new field needs a row here, a target there, larger array sizes, and a clamp with the same limits
// in populateFields.
int AttachPlanPopUp::rules(FieldRule out[9])
{
    const FieldRule all[9] = {
        {planScaleTextBox, &lastScale, false, 0.000001, 100000.0},
        {planOrientationTextBox, &lastDirection, false, -360.0, 360.0},
        {modelRefPointXTextField, &lastModelX, true, -lengthLimit, lengthLimit},
        {modelRefPointYTextField, &lastModelY, true, -lengthLimit, lengthLimit},
        {planRefPointXTextField, &lastPlanX, false, -planRefLimit, planRefLimit},
        {planRefPointYTextField, &lastPlanY, false, -planRefLimit, planRefLimit},
        {lowerScanLimitField, &lastLower, true, -lengthLimit, lengthLimit},
        {upperScanLimitField, &lastUpper, true, -lengthLimit, lengthLimit},
        {eyeHeightTextField, &lastEye, true, -lengthLimit, lengthLimit},
    };
    // The rows point at this dialog's own widgets and strings, so the copy is usable only while
    // the dialog lives.
    for (int i = 0; i < 9; ++i)
        out[i] = all[i];
    return 9;
}

// Every field is checked even after one has failed, so that all the bad ones are marked in a
// single attempt. The base accept, which closes the dialog, is reached only when none failed.
void AttachPlanPopUp::accept()
{
    FieldRule r[9];
    bool failed = false;
    for (int i = 0, n = rules(r); i < n; ++i) {
        // The number is dropped here; getFields reads the fields again once the dialog has been
        // accepted.
        double value = 0.0;
        if (numberInputApplyFirewall(r[i].field, r[i].isLength, &value, r[i].lower, r[i].upper) != 0) {
            markInvalid(r[i].field);
            failed = true;
        }
    }
    if (failed) {
        showStatusMessage("Invalid entry: see selected text");
        return;
    }
    QDialog::accept();
}

// Writes only the members whose field passes the same test as in accept. A member whose field
// fails keeps the value it came with, so the caller should pass in a struct that is already
// filled.
void AttachPlanPopUp::getFields(PlanPlacementValues& v)
{
    FieldRule r[9];
    rules(r);
    // Same order as the rows of rules(): index 0 is the scale, index 8 the eye height. Swapping
    // two entries would still compile, as all are float pointers, but would put one field's number
    // into another member.
    float* targets[9] = {&v.scale, &v.direction, &v.modelRefPntX,
                         &v.modelRefPntY, &v.planRefPntX, &v.planRefPntY,
                         &v.scanSitesLowerLimit, &v.scanSitesUpperLimit, &v.eyeHeightDbleClick};
    for (int i = 0; i < 9; ++i) {
        double value = 0.0;
        if (numberInputApplyFirewall(r[i].field, r[i].isLength, &value, r[i].lower, r[i].upper) == 0)
            *targets[i] = static_cast<float>(value);
    }
}

// The common path for edits in the plan dialog. The red mark goes at the first change, whether or
// not the new text is valid, and can come back only when OK is pressed again. Each field needs its
// own last text, since it is passed on by pointer.
void AttachPlanPopUp::typed(QLineEdit* f, QString* lastText, bool isLength)
{
    clearMark(f);
    numberInputChangeFirewall(f, lastText, isLength);
}

// These slots ignore the text argument, since the field itself is passed on. The length flag has
// to agree with the field's row in rules(), or typing and OK would treat the same text
// differently: true for the eye height, false for the orientation.
void AttachPlanPopUp::eyeHeightChanged(const QString&) { typed(eyeHeightTextField, &lastEye, true); }
void AttachPlanPopUp::directionChange(const QString&) { typed(planOrientationTextBox, &lastDirection, false); }
void AttachPlanPopUp::scalingChange(const QString&) { typed(planScaleTextBox, &lastScale, false); }
void AttachPlanPopUp::xPosModelChange(const QString&) { typed(modelRefPointXTextField, &lastModelX, true); }
void AttachPlanPopUp::yPosModelChange(const QString&) { typed(modelRefPointYTextField, &lastModelY, true); }
void AttachPlanPopUp::xPosPlanChange(const QString&) { typed(planRefPointXTextField, &lastPlanX, false); }
void AttachPlanPopUp::yPosPlanChange(const QString&) { typed(planRefPointYTextField, &lastPlanY, false); }
void AttachPlanPopUp::lowerScanLimitChanged(const QString&) { typed(lowerScanLimitField, &lastLower, true); }
void AttachPlanPopUp::upperScanLimitChanged(const QString&) { typed(upperScanLimitField, &lastUpper, true); }

// ========================================================= picture dialog

AttachPicturePopUp::AttachPicturePopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AttachPicturePopUp"));
    setModal(true);
    // The maximum equals the starting size, so the window can shrink but not grow beyond it.
    resize(470, 250);
    setMaximumSize(470, 250);
    const char* c = "AttachPicturePopUp";
    setWindowTitle(translated(c, "Attaching a Picture to a Plan"));
    auto* top = new QVBoxLayout(this);

    auto* fileBox = new QGroupBox(translated(c, "File Parameters"), this);
    auto* fileRow = new QHBoxLayout(fileBox);
    picFilenameTextBox = field(fileBox, "picFilenameTextBox", QStringLiteral("filename.png"));
    picFilenameTextBox->setReadOnly(true);
    fileRow->addWidget(label(fileBox, translated(c, "Picture file")));
    fileRow->addWidget(picFilenameTextBox);
    top->addWidget(fileBox);

    auto* placement = new QGroupBox(translated(c, "Picture Placement"), this);
    auto* placementLayout = new QVBoxLayout(placement);
    auto* orientationRow = new QHBoxLayout;
    picOrientationTextBox = field(placement, "picOrientationTextBox", QStringLiteral("67.67"));
    orientationRow->addWidget(label(placement, translated(c, "Picture's orientation, anticlockwise from plan (degs)")));
    orientationRow->addWidget(picOrientationTextBox);
    placementLayout->addLayout(orientationRow);
    placementLayout->addWidget(label(placement, translated(c, "Picture's position within world")));
    auto* grid = new QGridLayout;
    placementXPosTextField = field(placement, "placementXPosTextField");
    placementYPosTextField = field(placement, "placementYPosTextField");
    // Starting text only: populateFields hands both labels to updateUnitsWidgets.
    placementUnitsX = label(placement, QStringLiteral("mm"), "placementUnitsX");
    placementUnitsY = label(placement, QStringLiteral("mm"), "placementUnitsY");
    grid->addWidget(label(placement, translated(c, "X")), 0, 0);
    grid->addWidget(placementXPosTextField, 0, 1);
    grid->addWidget(placementUnitsX, 0, 2);
    grid->addWidget(label(placement, translated(c, "Y")), 1, 0);
    grid->addWidget(placementYPosTextField, 1, 1);
    grid->addWidget(placementUnitsY, 1, 2);
    placementLayout->addLayout(grid);
    top->addWidget(placement);

    auto* buttons = new QHBoxLayout;
    buttonOk = new QPushButton(translated(c, "OK"), this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    // Return in a field presses this button, unlike in the plan dialog; the checks in accept still
    // apply.
    buttonOk->setDefault(true);
    buttonCancel = new QPushButton(translated(c, "Cancel"), this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttons->addWidget(buttonOk);
    buttons->addStretch();
    buttons->addWidget(buttonCancel);
    top->addLayout(buttons);

    QWidget::setTabOrder(picFilenameTextBox, picOrientationTextBox);
    QWidget::setTabOrder(picOrientationTextBox, placementXPosTextField);
    QWidget::setTabOrder(placementXPosTextField, placementYPosTextField);
    QWidget::setTabOrder(placementYPosTextField, buttonOk);
    QWidget::setTabOrder(buttonOk, buttonCancel);

    connect(buttonOk, &QPushButton::clicked, this, &AttachPicturePopUp::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(picOrientationTextBox, &QLineEdit::textEdited, this, &AttachPicturePopUp::directionChange);
    connect(placementXPosTextField, &QLineEdit::textEdited, this, &AttachPicturePopUp::xPosChange);
    connect(placementYPosTextField, &QLineEdit::textEdited, this, &AttachPicturePopUp::yPosChange);
}

void AttachPicturePopUp::populateFields(const PicturePlacementValues& v)
{
    picFilenameTextBox->setText(QString::fromLocal8Bit(v.name.c_str()));
    picOrientationTextBox->setText(fixed("%.1f", clamped(v.direction, 360.0f, "INVALID angle = %f (resetting to %f)")));
    placementXPosTextField->setText(
        length(clamped(v.posX, static_cast<float>(pictureLimit), "INVALID x position = %f (resetting to %f)")));
    placementYPosTextField->setText(
        length(clamped(v.posY, static_cast<float>(pictureLimit), "INVALID y position = %f (resetting to %f)")));
    // These have to follow each fill of the fields, because setText leaves the last texts
    // untouched.
    lastDirection = picOrientationTextBox->text();
    lastX = placementXPosTextField->text();
    lastY = placementYPosTextField->text();
    updateUnitsWidgets(placementUnitsX);
    updateUnitsWidgets(placementUnitsY);
}

void AttachPicturePopUp::accept()
{
    double value = 0.0;
    // Each check has its own statement so that none is skipped when an earlier one fails; joining
    // the calls with && would stop at the first failure. The number itself is scratch and is
    // overwritten by the next call.
    const bool ok = numberInputApplyFirewall(picOrientationTextBox, false, &value, -360.0, 360.0) == 0;
    const bool okX = numberInputApplyFirewall(placementXPosTextField, true, &value, -pictureLimit, pictureLimit) == 0;
    const bool okY = numberInputApplyFirewall(placementYPosTextField, true, &value, -pictureLimit, pictureLimit) == 0;
    if (ok && okX && okY)
        QDialog::accept();
}

void AttachPicturePopUp::getFields(PicturePlacementValues& v)
{
    // The direction is taken straight from the text with no range test, relying on accept having
    // passed it, so this belongs after acceptance. The positions are tested again and left alone
    // on failure.
    v.direction = static_cast<float>(leadingNumber(picOrientationTextBox->text().toStdString()));
    double value = 0.0;
    if (numberInputApplyFirewall(placementXPosTextField, true, &value, -pictureLimit, pictureLimit) == 0)
        v.posX = static_cast<float>(value);
    if (numberInputApplyFirewall(placementYPosTextField, true, &value, -pictureLimit, pictureLimit) == 0)
        v.posY = static_cast<float>(value);
}

// This dialog does not colour failed fields itself, so there is no mark to clear and the slots
// call the firewall directly.
void AttachPicturePopUp::directionChange(const QString&)
{
    numberInputChangeFirewall(picOrientationTextBox, &lastDirection, false);
}

void AttachPicturePopUp::xPosChange(const QString&) { numberInputChangeFirewall(placementXPosTextField, &lastX, true); }

void AttachPicturePopUp::yPosChange(const QString&) { numberInputChangeFirewall(placementYPosTextField, &lastY, true); }

// ================================================================ prompts

int attachPlanPromptBox(PlanPlacementTarget* target)
{
    // A null target and a cancelled dialog both give -1, so the caller cannot tell them apart; in
    // either case takePlacementValues is not called.
    if (target == nullptr)
        return -1;
    // Being on the stack, the dialog goes away on return, and its fields can still be read after
    // runPromptDialog has ended.
    AttachPlanPopUp dialog(getMainWindow());
    const PlanPlacementValues start = target->placementValues();
    dialog.populateFields(start);
    if (runPromptDialog(dialog) != QDialog::Accepted)
        return -1;
    // Starting from the original values keeps what the form does not edit, such as the file name
    // and the dimensions.
    PlanPlacementValues edited = start;
    dialog.getFields(edited);
    // Called on each accepted run, even when the user changed nothing; the target receives the
    // whole set, not just the differences.
    target->takePlacementValues(edited);
    return 0;
}

int attachPicturePromptBox(PicturePlacementTarget* target)
{
    if (target == nullptr)
        return -1;
    AttachPicturePopUp dialog(getMainWindow());
    const PicturePlacementValues start = target->placementValues();
    dialog.populateFields(start);
    if (runPromptDialog(dialog) != QDialog::Accepted)
        return -1;
    // The picture's name is not read back, so it comes from this copy, as does a position whose
    // field cannot be read.
    PicturePlacementValues edited = start;
    dialog.getFields(edited);
    target->takePlacementValues(edited);
    return 0;
}
