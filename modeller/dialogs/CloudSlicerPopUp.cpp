/*
 * Builds and runs the modal dialog that edits the parameters of a slice through point data.
 * cloudSlicerPromptBox keeps one dialog, fills its widgets from the caller's record, runs it and
 * copies the widgets back once it is accepted; until then the widgets are the working copy and the
 * record stays as it was. Filling is split into a standard and an advanced half, and the standard
 * half has to go first because choosing a normal axis overwrites direction texts that the advanced
 * half then sets exactly. Process goes through validateInput, which applies the same limits as the
 * getters that run afterwards.
 */
#include "CloudSlicerPopUp.h"

#include "EntityPromptBoxes.h"
#include "modeller/dialogs/NumberInputFields.h"

#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <QPointer>
#include <QCheckBox>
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
#include <QVBoxLayout>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

// Zero means not measured yet. showAdvancedOptions measures it on its first call, and since it is
// static a dialog created later reuses the same height.
int CloudSlicerPopUp::standardDialogHeight = 0;

namespace {

// Stands in for "no limit" where a range check needs a bound. It is finite, so an infinite value
// still counts as out of range and is pulled back by clamped.
constexpr double huge = 1e100;

// Used for the direction components, which carry no length unit: 1 becomes "1.000000". snprintf
// bounds the write to the buffer.
QString sixDecimals(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return QString::fromLatin1(text);
}

// Fields written through this are read back with the length flag of numberInputApplyFirewall set
// to true. Keep the two paired: a field that changes from a length to a plain number has to change
// in the setter, the defaults, validateInput and the getter together.
QString lengthText(double metres)
{
    return QString::fromLatin1(filterUnits(metres, false));
}

// Declared apart from its definition so that the format attribute can be attached. It makes the
// compiler check the arguments, from the second on, against the format string in the first.
void statusMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void statusMessage(const char* format, ...)
{
    // vsnprintf cuts a longer message at 255 characters plus the terminator instead of overrunning
    // the buffer.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    showStatusMessage(text);
}

// A value handed in outside its field's range is shown clamped and reported.
double clamped(double value, double lower, double upper, const char* what)
{
    // The lower test is written negated so that a NaN, which fails every ordering comparison, also
    // ends up at the lower limit. A thickness of 0 with a lower limit of 0.001 gives 0.001.
    double used = value;
    if (!(value >= lower))
        used = lower;
    else if (value > upper)
        used = upper;
    // A NaN compares unequal to everything, so its replacement is reported too.
    if (used != value)
        statusMessage("INVALID %s = %f (resetting to %f)", what, value, used);
    return used;
}

QFrame* line(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// The name is optional: labels that nothing looks up by object name are created without one. The
// parent owns the label.
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(name);
    return l;
}

QPixmap noisePicture()
{
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(0, 100, 0));
    // Dot centres within the 24 by 24 picture. They run from 3 to 21 on both axes, so no dot is
    // cut at an edge. Each is drawn in a 2 pixel box centred on it: {3, 5} gets the box whose top
    // left corner is (2, 4).
    const int dots[][2] = {{3, 5}, {8, 3}, {14, 7}, {19, 4}, {5, 13}, {11, 11}, {17, 15}, {21, 12}, {4, 20}, {12, 19}, {18, 21}};
    for (const auto& d : dots)
        painter.drawEllipse(d[0] - 1, d[1] - 1, 2, 2);
    return picture;
}

// The main window owns the dialog: the pointer goes with it.
QPointer<CloudSlicerPopUp> slicer;

}  // namespace

// The same values are written again as field texts by setStandardDefaults and setAdvancedDefaults,
// so a default changed here has to be changed there as well, and in the tool tips that quote it.
void SliceParameters::setDefaults()
{
    centre = Vector(0, 0, 0);
    // Axis codes are 0 for X, 1 for Y and 2 for Z; -1 means that no axis is chosen. The code
    // drives the radio buttons and the vector fills the fields beside them, so the two are set to
    // agree: 2 goes with (0, 0, 1).
    normalCode = 2;
    normal = Vector(0, 0, 1);
    planarCode = 0;
    // Has to lie in the slicing plane, so it is perpendicular to the normal set above.
    planarAxis = Vector(1, 0, 0);
    rotate90 = false;
    thickness = 0.04;
    width = 100.0;
    depth = 100.0;
    rangeNear = 50;
    rangeFar = 25000;
    intensityLow = 20;
    intensityHigh = 32768;
    removeNoise = true;
    toFile = true;
    fileName = "slice.asc";
    directory.clear();
    exportIn2D = false;
    grainSize = 0.02;
}

// Creates a number field and ties it to the next free slot of saved_. Slots are given out in
// creation order and never returned. The constructor makes seventeen such fields, so saved_ needs
// room for at least that many.
QLineEdit* CloudSlicerPopUp::numberField(const char* name, const QString& tip, bool isLength)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setToolTip(tip);
    QString* saved = &saved_[savedCount_++];
    // textChanged also fires when the code calls setText, so values filled in from the record pass
    // through the same handler as typed ones. The lambda keeps the address of the slot, which
    // means saved_ must stay in place for as long as the field lives.
    connect(field, &QLineEdit::textChanged, this,
            [field, saved, isLength] { numberInputChangeFirewall(field, saved, isLength); });
    return field;
}

// Widgets are created with the dialog as parent, and adding them to a group box's layout moves
// them into that box. Anything that belongs to the advanced view has to be registered with
// markAdvanced, or it stays visible in the standard view.
CloudSlicerPopUp::CloudSlicerPopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName("CloudSlicerPopUp");
    setModal(true);
    setWindowTitle(tr("Points Data Slicing"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(11, 11, 11, 11);
    outer->setSpacing(6);

    auto* sizeBox = new QGroupBox(tr("Slice Size and Orientation"), this);
    sizeBox->setObjectName("sliceSizeGroupBox");
    outer->addWidget(sizeBox);
    auto* sizeLayout = new QVBoxLayout(sizeBox);

    // A row "label ( x , y , z ) [units]"; the brackets and commas of the
    // direction rows belong to the advanced view.
    auto vectorRow = [&](QBoxLayout* row, QLineEdit* fields[3], bool bracketsAdvanced) {
        const char* seps[4] = {"(", ",", ",", ")"};
        // Four separators surround three fields, so the last pass adds just the closing bracket.
        for (int i = 0; i < 4; ++i) {
            QLabel* l = label(this, seps[i]);
            if (bracketsAdvanced)
                markAdvanced(l);
            row->addWidget(l);
            if (i < 3)
                row->addWidget(fields[i]);
        }
    };

    const QString centreTip = tr("The position of the centre of the slicing plane.");
    auto* centreRow = new QHBoxLayout;
    QLabel* centreLabel = label(this, tr("Slice centre point:"), "TextLabel5");
    centreLabel->setToolTip(centreTip);
    centreRow->addWidget(centreLabel);
    centreXLineEdit = numberField("centreXLineEdit", centreTip, true);
    centreYLineEdit = numberField("centreYLineEdit", centreTip, true);
    centreZLineEdit = numberField("centreZLineEdit", centreTip, true);
    QLineEdit* centres[3] = {centreXLineEdit, centreYLineEdit, centreZLineEdit};
    vectorRow(centreRow, centres, false);
    QLabel* centreUnits = label(this, "m", "centreUnits");
    centreUnits->setMinimumWidth(25);
    centreRow->addWidget(centreUnits);
    sizeLayout->addLayout(centreRow);
    sizeLayout->addWidget(line(this));

    auto radio = [&](const char* name, const char* text, const QString& tip) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(name);
        r->setToolTip(tip);
        // Qt makes radio buttons with the same parent exclusive by default. The normal and the
        // plane axis buttons share one group box, so choosing a normal would uncheck the plane
        // axis. An exclusive group would also refuse to uncheck its checked button, which
        // setNormalVectorRadios and setSlicePlaneVectorRadios rely on. Those two keep a single
        // button checked per row instead.
        r->setAutoExclusive(false);
        return r;
    };

    const QString normalTip = tr("The direction of the vector normal to the slice. (Z-axis by default.)");
    auto* normalRow = new QHBoxLayout;
    QLabel* normalLabel = label(this, tr("Normal Direction:"), "TextLabel1_6");
    normalLabel->setToolTip(normalTip);
    normalRow->addWidget(normalLabel);
    // Kept as a member because its enabled flag carries state: disabled stands for normal code -1,
    // and getStandardValues reads it back. planarAxisRadiosLayout works the same way for the plane
    // axis.
    normalRadiosLayout = new QHBoxLayout;
    normalRadiosLayout->setObjectName("normalRadiosLayout");
    normalXRadioButton = radio("normalXRadioButton", "X", normalTip);
    normalYRadioButton = radio("normalYRadioButton", "Y", normalTip);
    normalZRadioButton = radio("normalZRadioButton", "Z", normalTip);
    normalRadiosLayout->addWidget(normalXRadioButton);
    normalRadiosLayout->addWidget(normalYRadioButton);
    normalRadiosLayout->addWidget(normalZRadioButton);
    normalRow->addLayout(normalRadiosLayout);
    normalXLineEdit = numberField("normalXLineEdit", normalTip, false);
    normalYLineEdit = numberField("normalYLineEdit", normalTip, false);
    normalZLineEdit = numberField("normalZLineEdit", normalTip, false);
    QLineEdit* normals[3] = {normalXLineEdit, normalYLineEdit, normalZLineEdit};
    vectorRow(normalRow, normals, true);
    sizeLayout->addLayout(normalRow);

    const QString planeTip = tr("The direction of a vector in the slicing plane. (X-axis by default.)");
    auto* planeRow = new QHBoxLayout;
    QLabel* planeLabel = label(this, tr("Slice Plane Direction:"), "TextLabel1_6_2");
    planeLabel->setToolTip(planeTip);
    markAdvanced(planeLabel);
    planeRow->addWidget(planeLabel);
    planarAxisRadiosLayout = new QHBoxLayout;
    planarAxisRadiosLayout->setObjectName("planarAxisRadiosLayout");
    planarAxisXRadioButton = radio("planarAxisXRadioButton", "X", planeTip);
    planarAxisYRadioButton = radio("planarAxisYRadioButton", "Y", planeTip);
    planarAxisZRadioButton = radio("planarAxisZRadioButton", "Z", planeTip);
    for (QRadioButton* r : {planarAxisXRadioButton, planarAxisYRadioButton, planarAxisZRadioButton}) {
        planarAxisRadiosLayout->addWidget(r);
        markAdvanced(r);
    }
    planeRow->addLayout(planarAxisRadiosLayout);
    planarAxisXLineEdit = numberField("planarAxisXLineEdit", planeTip, false);
    planarAxisYLineEdit = numberField("planarAxisYLineEdit", planeTip, false);
    planarAxisZLineEdit = numberField("planarAxisZLineEdit", planeTip, false);
    QLineEdit* planes[3] = {planarAxisXLineEdit, planarAxisYLineEdit, planarAxisZLineEdit};
    vectorRow(planeRow, planes, true);
    sizeLayout->addLayout(planeRow);
    // vectorRow marks just the brackets and commas, so the fields of both direction rows are
    // marked here. The normal's radio buttons are left out and remain in the standard view.
    for (QLineEdit* f : {normalXLineEdit, normalYLineEdit, normalZLineEdit, planarAxisXLineEdit, planarAxisYLineEdit,
                         planarAxisZLineEdit})
        markAdvanced(f);

    rotate90CheckBox = new QCheckBox(tr("Rotate orthogonal axes by 90 degrees."), this);
    rotate90CheckBox->setObjectName("rotate90CheckBox");
    rotate90CheckBox->setToolTip(tr("Check box to rotate the orthogonal axes 90 degrees about the normal vector."));
    markAdvanced(rotate90CheckBox);
    sizeLayout->addWidget(rotate90CheckBox);
    // The separator is hidden along with the check box above it, so the standard view does not
    // show two lines of the advanced section.
    QFrame* rotateLine = line(this);
    markAdvanced(rotateLine);
    sizeLayout->addWidget(rotateLine);

    auto* sizes = new QGridLayout;
    // Adds one length row to the grid and returns its field. An advanced row marks its label,
    // field and unit separately, because nothing but the grid holds them together.
    auto lengthRow = [&](int row, const QString& text, const char* name, const char* units, const QString& tip,
                         bool advanced) {
        QLineEdit* field = numberField(name, tip, true);
        QLabel* l = label(this, text);
        QLabel* u = label(this, "m", units);
        u->setMinimumWidth(25);
        sizes->addWidget(l, row, 0);
        sizes->addWidget(field, row, 1);
        sizes->addWidget(u, row, 2);
        if (advanced) {
            markAdvanced(l);
            markAdvanced(field);
            markAdvanced(u);
        }
        return field;
    };
    thicknessLineEdit = lengthRow(0, tr("Slice thickness:"), "thicknessLineEdit", "thicknessUnits",
                                  tr("The thickness of the slice. (0.0400 m by default.)"), false);
    widthLineEdit = lengthRow(1, tr("Full slice width:"), "widthLineEdit", "widthUnits",
                              tr("The width of the slice. (100.0000 m by default.)"), true);
    depthLineEdit = lengthRow(2, tr("Full slice depth:"), "depthLineEdit", "depthUnits",
                              tr("The depth of the slice. (100.0000 m by default.)"), true);
    sizeLayout->addLayout(sizes);

    auto* filters = new QGroupBox(tr("Pre-slice Filters"), this);
    filters->setObjectName("GroupBox7");
    filters->setToolTip(tr("Clipping of data points BEFORE generating the slice."));
    // Marking the box is enough for the whole section: the clipping fields, their labels and the
    // noise row become its descendants and are hidden with it.
    markAdvanced(filters);
    outer->addWidget(filters);
    auto* filterLayout = new QVBoxLayout(filters);
    auto* clipRow = new QHBoxLayout;
    filterLayout->addLayout(clipRow);
    // Builds a box with a lower and an upper limit in counts. The two fields are handed back
    // through a and b, and they are created as plain numbers, without length units.
    auto clipBox = [&](const char* name, const QString& title, const char* first, const char* firstName,
                       const QString& firstTip, const char* second, const char* secondName, const QString& secondTip,
                       QLineEdit** a, QLineEdit** b) {
        auto* box = new QGroupBox(title, filters);
        box->setObjectName(name);
        auto* grid = new QGridLayout(box);
        *a = numberField(firstName, firstTip, false);
        *b = numberField(secondName, secondTip, false);
        grid->addWidget(label(box, tr(first)), 0, 0);
        grid->addWidget(*a, 0, 1);
        grid->addWidget(label(box, tr("counts")), 0, 2);
        grid->addWidget(label(box, tr(second)), 1, 0);
        grid->addWidget(*b, 1, 1);
        grid->addWidget(label(box, tr("counts")), 1, 2);
        clipRow->addWidget(box);
    };
    clipBox("ranclipbox", tr("Range Clipping"), "Near", "ranClipNearTextField",
            tr("Data points closer than this range will be clipped."), "Far", "ranClipFarTextField",
            tr("Data points beyond this range will be clipped."), &ranClipNearTextField, &ranClipFarTextField);
    clipBox("intclipbox", tr("Intensity Clipping"), "Low", "intClipLowTextField",
            tr("Data points with intensities below this value will be clipped."), "High", "intClipHighTextField",
            tr("Data points with intensities above this value will be clipped."), &intClipLowTextField,
            &intClipHighTextField);
    filterLayout->addWidget(line(filters));
    auto* noiseRow = new QHBoxLayout;
    removeNoiseCheckBox = new QCheckBox(tr("Remove Noise (Mask Mixed Pixels)"), filters);
    removeNoiseCheckBox->setObjectName("removeNoiseCheckBox");
    removeNoiseCheckBox->setToolTip(tr("Removes noise by using the Mask Mixed Pixels filter."));
    removeNoiseCheckBox->setChecked(true);
    QLabel* picture = new QLabel(filters);
    picture->setPixmap(noisePicture());
    noiseRow->addWidget(removeNoiseCheckBox);
    noiseRow->addWidget(picture);
    noiseRow->addStretch();
    filterLayout->addLayout(noiseRow);

    auto* grainRow = new QHBoxLayout;
    // Lies outside the filter box and is not marked advanced, so the grain size can be edited in
    // both views.
    grainRow->addWidget(label(this, tr("Post-slice Grain Size:")));
    grainLineEdit = numberField("grainLineEdit",
                                tr("The point-to-point grain size of the finished slice. (0.0200 m by default.)"), true);
    grainRow->addWidget(grainLineEdit);
    QLabel* grainUnits = label(this, "m", "grainUnits");
    grainUnits->setMinimumWidth(25);
    grainRow->addWidget(grainUnits);
    outer->addLayout(grainRow);
    outer->addWidget(line(this));

    exportToFileCheckBox = new QCheckBox(tr("Export output to file (do not create new 3D Modelling Window)."), this);
    exportToFileCheckBox->setObjectName("exportToFileCheckBox");
    exportToFileCheckBox->setToolTip(tr("Check box to export to file"));
    exportToFileCheckBox->setChecked(true);
    outer->addWidget(exportToFileCheckBox);

    exportGroupBox = new QGroupBox(tr("Export to File"), this);
    exportGroupBox->setObjectName("exportGroupBox");
    auto* exportGrid = new QGridLayout(exportGroupBox);
    export2DPlaneCheckBox = new QCheckBox(tr("Export points in 2D plane of slice."), exportGroupBox);
    export2DPlaneCheckBox->setObjectName("export2DPlaneCheckBox");
    export2DPlaneCheckBox->setToolTip(
        tr("Enable to leave the points in the slice's 2D plane.\n"
           "Disable to transform the points back to the same 3D frame as the original source."));
    exportGrid->addWidget(export2DPlaneCheckBox, 0, 0, 1, 3);
    // These initial texts and check states are placeholders: cloudSlicerPromptBox overwrites them
    // from the record before it runs the dialog.
    filenamesLineEdit = new QLineEdit("slice.asc", exportGroupBox);
    filenamesLineEdit->setObjectName("filenamesLineEdit");
    directoryLineEdit = new QLineEdit(".", exportGroupBox);
    directoryLineEdit->setObjectName("directoryLineEdit");
    browseExportPushButton = new QPushButton(tr("Browse ..."), exportGroupBox);
    browseExportPushButton->setObjectName("browseExportPushButton");
    // Return in a field must not press a button: no button is a default.
    browseExportPushButton->setAutoDefault(false);
    exportGrid->addWidget(label(exportGroupBox, tr("Filename:")), 1, 0);
    exportGrid->addWidget(filenamesLineEdit, 1, 1, 1, 2);
    exportGrid->addWidget(label(exportGroupBox, tr("Directory:")), 2, 0);
    exportGrid->addWidget(directoryLineEdit, 2, 1);
    exportGrid->addWidget(browseExportPushButton, 2, 2);
    outer->addWidget(exportGroupBox);

    auto button = [&](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    buttonProcess = button("buttonProcess", tr("Process"), tr("Slice the data."));
    buttonAdvanced = button("buttonAdvanced", tr("Advanced"), tr("Show advanced options."));
    buttonDefaults = button("buttonDefaults", tr("Restore Defaults"), tr("Show default values."));
    buttonCancel = button("buttonCancel", tr("Cancel"), tr("Cancel slicing."));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonProcess);
    buttons->addStretch();
    buttons->addWidget(buttonAdvanced);
    buttons->addStretch();
    buttons->addWidget(buttonDefaults);
    buttons->addStretch();
    buttons->addWidget(buttonCancel);
    outer->addLayout(buttons);

    QWidget* order[] = {centreXLineEdit, centreYLineEdit, centreZLineEdit, normalXRadioButton, normalYRadioButton,
                        normalZRadioButton, normalXLineEdit, normalYLineEdit, normalZLineEdit,
                        planarAxisXRadioButton, planarAxisYRadioButton, planarAxisZRadioButton,
                        planarAxisXLineEdit, planarAxisYLineEdit, planarAxisZLineEdit, rotate90CheckBox,
                        thicknessLineEdit, widthLineEdit, depthLineEdit, ranClipNearTextField, ranClipFarTextField,
                        intClipLowTextField, intClipHighTextField, removeNoiseCheckBox, grainLineEdit,
                        exportToFileCheckBox, export2DPlaneCheckBox, filenamesLineEdit, directoryLineEdit,
                        browseExportPushButton, buttonProcess, buttonAdvanced, buttonDefaults, buttonCancel};
    // setTabOrder places the second widget directly after the first, so the pairs must be linked
    // front to back: 34 widgets give 33 links. A new input has to be added to the array at its
    // visual position to be reached in the expected order.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // clicked reports user action and not setChecked, so the setters can change these buttons
    // without calling the slots again. The price is that dependent state, such as the export group
    // box, has to be updated by hand after a setChecked.
    connect(normalXRadioButton, &QRadioButton::clicked, this, &CloudSlicerPopUp::normalX);
    connect(normalYRadioButton, &QRadioButton::clicked, this, &CloudSlicerPopUp::normalY);
    connect(normalZRadioButton, &QRadioButton::clicked, this, &CloudSlicerPopUp::normalZ);
    connect(normalXLineEdit, &QLineEdit::returnPressed, this, &CloudSlicerPopUp::normalXApply);
    connect(normalYLineEdit, &QLineEdit::returnPressed, this, &CloudSlicerPopUp::normalYApply);
    connect(normalZLineEdit, &QLineEdit::returnPressed, this, &CloudSlicerPopUp::normalZApply);
    connect(planarAxisXRadioButton, &QRadioButton::clicked, this, &CloudSlicerPopUp::planarX);
    connect(planarAxisYRadioButton, &QRadioButton::clicked, this, &CloudSlicerPopUp::planarY);
    connect(planarAxisZRadioButton, &QRadioButton::clicked, this, &CloudSlicerPopUp::planarZ);
    connect(planarAxisXLineEdit, &QLineEdit::returnPressed, this, &CloudSlicerPopUp::planarXApply);
    connect(planarAxisYLineEdit, &QLineEdit::returnPressed, this, &CloudSlicerPopUp::planarYApply);
    connect(planarAxisZLineEdit, &QLineEdit::returnPressed, this, &CloudSlicerPopUp::planarZApply);
    connect(exportToFileCheckBox, &QCheckBox::clicked, this, &CloudSlicerPopUp::exportToFile);
    // Connected to pressed, not clicked, so the directory dialog opens while the button is still
    // held down; exportBrowseDirectory raises it again afterwards.
    connect(browseExportPushButton, &QPushButton::pressed, this, &CloudSlicerPopUp::exportBrowseDirectory);
    connect(buttonProcess, &QPushButton::clicked, this, &CloudSlicerPopUp::processButton);
    connect(buttonAdvanced, &QPushButton::clicked, this, &CloudSlicerPopUp::advancedButton);
    connect(buttonDefaults, &QPushButton::clicked, this, &CloudSlicerPopUp::defaultsButton);
    connect(buttonCancel, &QPushButton::clicked, this, &CloudSlicerPopUp::cancelButton);
}

// Selects the normal axis and everything that depends on it. Codes 0 to 2 also rewrite the three
// normal fields and choose a matching plane axis. Code -1 clears the buttons but leaves the field
// texts alone, so a free direction survives. Another code is logged, with the buttons left
// unchecked.
void CloudSlicerPopUp::setNormalVectorRadios(int code)
{
    // The buttons are not exclusive, so the previous choice has to be cleared explicitly.
    for (QRadioButton* r : {normalXRadioButton, normalYRadioButton, normalZRadioButton})
        r->setChecked(false);
    if (code != -1)
        normalRadiosLayout->setEnabled(true);
    QLineEdit* f[3] = {normalXLineEdit, normalYLineEdit, normalZLineEdit};
    switch (code) {
    case 0:
    case 1:
    case 2: {
        QRadioButton* r[3] = {normalXRadioButton, normalYRadioButton, normalZRadioButton};
        // Must be checked before the plane axis is chosen below, because setSlicePlaneVectorRadios
        // looks at the normal buttons to turn down a clashing axis.
        r[code]->setChecked(true);
        for (int i = 0; i < 3; ++i)
            f[i]->setText(i == code ? "1.0000" : "0.0000");
        // Picks a plane axis that differs from the normal: a Z normal (2) gets X (0), while X (0)
        // and Y (1) get Z (2).
        setSlicePlaneVectorRadios(code == 2 ? 0 : 2);
        break;
    }
    case -1:
        // The flag on the layout does not grey out the buttons; it records that no axis is chosen,
        // for getStandardValues to return as -1.
        normalRadiosLayout->setEnabled(false);
        break;
    default:
        runLog << "CloudSlicerPopUp::setNormalVectorRadios ==> invalid code " << code << std::endl;
    }
}

// Selects the direction within the slicing plane and writes its unit vector to the fields. With -1
// the buttons are cleared, the layout flag is switched off and the texts are kept.
void CloudSlicerPopUp::setSlicePlaneVectorRadios(int code)
{
    QRadioButton* normals[3] = {normalXRadioButton, normalYRadioButton, normalZRadioButton};
    // An axis cannot be both the normal and a direction in the plane. With normal Z checked, code
    // 2 returns here and the earlier plane axis and texts stay. The range test comes first so that
    // -1 never indexes the array.
    if (code >= 0 && code <= 2 && normals[code]->isChecked())
        return;
    QRadioButton* r[3] = {planarAxisXRadioButton, planarAxisYRadioButton, planarAxisZRadioButton};
    for (QRadioButton* b : r)
        b->setChecked(false);
    if (code != -1)
        planarAxisRadiosLayout->setEnabled(true);
    QLineEdit* f[3] = {planarAxisXLineEdit, planarAxisYLineEdit, planarAxisZLineEdit};
    if (code >= 0 && code <= 2) {
        r[code]->setChecked(true);
        for (int i = 0; i < 3; ++i)
            f[i]->setText(i == code ? "1.0000" : "0.0000");
    } else if (code == -1) {
        planarAxisRadiosLayout->setEnabled(false);
    } else {
        runLog << "CloudSlicerPopUp::setSlicePlaneVectorRadios ==> invalid code " << code << std::endl;
    }
}

// Out of range numbers are shown clamped and the record itself is not changed here; the corrected
// value reaches it when the dialog is accepted.
void CloudSlicerPopUp::setStandardValues(const SliceParameters& p)
{
    centreXLineEdit->setText(lengthText(clamped(p.centre.x, -huge, huge, "slice centre x")));
    centreYLineEdit->setText(lengthText(clamped(p.centre.y, -huge, huge, "slice centre y")));
    centreZLineEdit->setText(lengthText(clamped(p.centre.z, -huge, huge, "slice centre z")));
    // Overwrites the normal and plane direction fields for codes 0 to 2, which is why
    // setAdvancedValues has to follow.
    setNormalVectorRadios(p.normalCode);
    thicknessLineEdit->setText(lengthText(clamped(p.thickness, 0.001, huge, "slice thickness")));
    grainLineEdit->setText(lengthText(clamped(p.grainSize, 0.0001, huge, "grain size")));
    exportToFileCheckBox->setChecked(p.toFile);
    export2DPlaneCheckBox->setChecked(p.exportIn2D);
    // Latin-1 maps each byte to one character, and getStandardValues converts back the same way,
    // so the bytes of a name handed in return unchanged.
    filenamesLineEdit->setText(QString::fromLatin1(p.fileName.c_str()));
    directoryLineEdit->setText(QString::fromLatin1(p.directory.c_str()));
    // setChecked does not emit clicked, so exportToFile is not called and the group box is brought
    // into line here.
    exportGroupBox->setEnabled(exportToFileCheckBox->isChecked());
    // The user cannot toggle this box. Its state comes from the record, or from Restore Defaults,
    // which checks it.
    exportToFileCheckBox->setEnabled(false);
}

// Needs setStandardValues to have run, since the plane axis is judged against the normal button
// that it checked.
void CloudSlicerPopUp::setAdvancedValues(const SliceParameters& p)
{
    // Replaces the rounded unit vector left by the radio setter with the record's own. With code 2
    // and a normal of (0, 0.6, 0.8) the fields first read 0.0000, 0.0000, 1.0000 and now 0.000000,
    // 0.600000, 0.800000.
    normalXLineEdit->setText(sixDecimals(p.normal.x));
    normalYLineEdit->setText(sixDecimals(p.normal.y));
    normalZLineEdit->setText(sixDecimals(p.normal.z));
    // Goes before the three texts below because it writes a unit vector into the same fields.
    setSlicePlaneVectorRadios(p.planarCode);
    planarAxisXLineEdit->setText(sixDecimals(p.planarAxis.x));
    planarAxisYLineEdit->setText(sixDecimals(p.planarAxis.y));
    planarAxisZLineEdit->setText(sixDecimals(p.planarAxis.z));
    rotate90CheckBox->setChecked(p.rotate90);
    widthLineEdit->setText(lengthText(clamped(p.width, 0.001, huge, "slice width")));
    depthLineEdit->setText(lengthText(clamped(p.depth, 0.001, huge, "slice depth")));
    // An int cannot reach the upper limit, so in effect this just raises negative counts to 0: -5
    // is shown as 0 and reported. The cast back to int is exact.
    auto count = [](int value, const char* what) {
        return QString::number(static_cast<int>(clamped(value, 0, huge, what)));
    };
    ranClipNearTextField->setText(count(p.rangeNear, "near range clipping"));
    ranClipFarTextField->setText(count(p.rangeFar, "far range clipping"));
    intClipLowTextField->setText(count(p.intensityLow, "low intensity clipping"));
    intClipHighTextField->setText(count(p.intensityHigh, "high intensity clipping"));
    removeNoiseCheckBox->setChecked(p.removeNoise);
}

// Meant to run after validateInput has passed. The results of the reads are not looked at here,
// because the same fields were already accepted with the same limits and flags. A limit changed
// here must be changed there too.
void CloudSlicerPopUp::getStandardValues(SliceParameters& p)
{
    numberInputApplyFirewall(centreXLineEdit, true, &p.centre.x, -huge, huge);
    numberInputApplyFirewall(centreYLineEdit, true, &p.centre.y, -huge, huge);
    numberInputApplyFirewall(centreZLineEdit, true, &p.centre.z, -huge, huge);
    // The layout flag is tested first, as -1 takes precedence over the buttons. Z is the fallback,
    // so 2 is also returned when no button is checked.
    p.normalCode = !normalRadiosLayout->isEnabled()  ? -1
                   : normalXRadioButton->isChecked() ? 0
                   : normalYRadioButton->isChecked() ? 1
                                                     : 2;
    numberInputApplyFirewall(thicknessLineEdit, true, &p.thickness, 0.001, huge);
    numberInputApplyFirewall(grainLineEdit, true, &p.grainSize, 0.0001, huge);
    p.toFile = exportToFileCheckBox->isChecked();
    p.fileName = filenamesLineEdit->text().toLatin1().toStdString();
    p.directory = directoryLineEdit->text().toLatin1().toStdString();
    p.exportIn2D = export2DPlaneCheckBox->isChecked();
}

// Runs whether or not the advanced view is showing, so hidden fields are returned as well. The
// vectors are read from the texts independently of the axis codes.
void CloudSlicerPopUp::getAdvancedValues(SliceParameters& p)
{
    numberInputApplyFirewall(normalXLineEdit, false, &p.normal.x, -huge, huge);
    numberInputApplyFirewall(normalYLineEdit, false, &p.normal.y, -huge, huge);
    numberInputApplyFirewall(normalZLineEdit, false, &p.normal.z, -huge, huge);
    p.planarCode = !planarAxisRadiosLayout->isEnabled()  ? -1
                   : planarAxisXRadioButton->isChecked() ? 0
                   : planarAxisYRadioButton->isChecked() ? 1
                                                         : 2;
    numberInputApplyFirewall(planarAxisXLineEdit, false, &p.planarAxis.x, -huge, huge);
    numberInputApplyFirewall(planarAxisYLineEdit, false, &p.planarAxis.y, -huge, huge);
    numberInputApplyFirewall(planarAxisZLineEdit, false, &p.planarAxis.z, -huge, huge);
    p.rotate90 = rotate90CheckBox->isChecked();
    numberInputApplyFirewall(widthLineEdit, true, &p.width, 0.001, huge);
    numberInputApplyFirewall(depthLineEdit, true, &p.depth, 0.001, huge);
    // Counts beyond an int are kept at its largest value rather than wrapped.
    auto count = [](QLineEdit* field) {
        double value = 0;
        numberInputApplyFirewall(field, false, &value, 0, huge);
        // Catches a NaN as well as a negative number, neither of which can be turned into a count.
        if (!(value >= 0))
            return 0;
        // The comparison comes before the cast because converting a double that does not fit an
        // int is undefined. 3000000000 gives 2147483647, and a fraction is dropped: 50.9 gives 50.
        return value >= 2147483647.0 ? 2147483647 : static_cast<int>(value);
    };
    p.rangeNear = count(ranClipNearTextField);
    p.rangeFar = count(ranClipFarTextField);
    p.intensityLow = count(intClipLowTextField);
    p.intensityHigh = count(intClipHighTextField);
    p.removeNoise = removeNoiseCheckBox->isChecked();
}

void CloudSlicerPopUp::setStandardDefaults()
{
    for (QLineEdit* f : {centreXLineEdit, centreYLineEdit, centreZLineEdit})
        f->setText(lengthText(0));
    // Also selects X as the plane axis and writes its vector, which setAdvancedDefaults leaves to
    // this call.
    setNormalVectorRadios(2);
    thicknessLineEdit->setText(lengthText(0.04));
    grainLineEdit->setText(lengthText(0.02));
    exportToFileCheckBox->setChecked(true);
    export2DPlaneCheckBox->setChecked(false);
    filenamesLineEdit->setText("slice.asc");
    directoryLineEdit->clear();
    // Done by hand for the same reason as in setStandardValues: checking the box from code does
    // not trigger exportToFile.
    exportGroupBox->setEnabled(true);
}

// Does not touch the plane axis, so it gives a complete set of defaults only together with
// setStandardDefaults.
void CloudSlicerPopUp::setAdvancedDefaults()
{
    normalXLineEdit->setText("0.0000");
    normalYLineEdit->setText("0.0000");
    normalZLineEdit->setText("1.0000");
    rotate90CheckBox->setChecked(false);
    widthLineEdit->setText(lengthText(100));
    depthLineEdit->setText(lengthText(100));
    // Counts are written as bare digits, the form that setAdvancedValues produces.
    ranClipNearTextField->setText("50");
    ranClipFarTextField->setText("25000");
    intClipLowTextField->setText("20");
    intClipHighTextField->setText("32768");
    removeNoiseCheckBox->setChecked(true);
}

// Checks the fields in turn and stops at the first bad one, showing its message in the status
// line. A nonzero result from numberInputApplyFirewall counts as a rejection. Nothing is written
// to the record, since the numbers go to local variables. Fields of the hidden advanced view are
// checked too, because they are returned as well.
bool CloudSlicerPopUp::validateInput()
{
    double value = 0, nearValue = 0, farValue = 0, low = 0, high = 0;
    auto fail = [](const char* message) {
        showStatusMessage(message);
        return false;
    };
    if (numberInputApplyFirewall(thicknessLineEdit, true, &value, 0.001, huge) != 0)
        return fail("Invalid slice thickness! (Must be greater than 0.001 m.)");
    if (numberInputApplyFirewall(widthLineEdit, true, &value, 0.001, huge) != 0)
        return fail("Invalid slice width! (Must be greater than 0.001 m.)");
    if (numberInputApplyFirewall(depthLineEdit, true, &value, 0.001, huge) != 0)
        return fail("Invalid slice depth! (Must be greater than 0.001 m.)");
    if (numberInputApplyFirewall(ranClipNearTextField, false, &nearValue, 0, huge) != 0)
        return fail("Invalid Near Range Clipping! (Must be greater than 0.)");
    if (numberInputApplyFirewall(ranClipFarTextField, false, &farValue, 0, huge) != 0)
        return fail("Invalid Far Range Clipping! (Must be greater than 0.)");
    // The limits must differ: 50 and 50 are rejected, 50 and 25000 pass. The negated form also
    // rejects a NaN on either side.
    if (!(nearValue < farValue))
        return fail("Invalid Range Clipping! (Far must be greater than Near.)");
    if (numberInputApplyFirewall(intClipLowTextField, false, &low, 0, huge) != 0)
        return fail("Invalid Low Intensity Clipping! (Must be greater than 0.)");
    if (numberInputApplyFirewall(intClipHighTextField, false, &high, 0, huge) != 0)
        return fail("Invalid High Intensity Clipping! (Must be greater than 0.)");
    if (!(low < high))
        return fail("Invalid Intensity Clipping! (High must be greater than Low.)");
    // A text that does not read as a number would otherwise reach the
    // record as whatever the reader made of it.
    for (QLineEdit* f : {centreXLineEdit, centreYLineEdit, centreZLineEdit})
        if (numberInputApplyFirewall(f, true, &value, -huge, huge) != 0)
            return fail("Invalid slice centre point!");
    for (QLineEdit* f : {normalXLineEdit, normalYLineEdit, normalZLineEdit})
        if (numberInputApplyFirewall(f, false, &value, -huge, huge) != 0)
            return fail("Invalid normal direction!");
    for (QLineEdit* f : {planarAxisXLineEdit, planarAxisYLineEdit, planarAxisZLineEdit})
        if (numberInputApplyFirewall(f, false, &value, -huge, huge) != 0)
            return fail("Invalid slice plane direction!");
    // The smallest grain is a tenth of the smallest slice size, matching the limit used in
    // setStandardValues and getStandardValues.
    if (numberInputApplyFirewall(grainLineEdit, true, &value, 0.0001, huge) != 0)
        return fail("Invalid post-slice grain size! (Must be greater than 0.0001 m.)");
    showStatusMessage("");
    return true;
}

// Switches the views by visibility alone; the contents of the fields are untouched.
void CloudSlicerPopUp::showAdvancedOptions(bool show)
{
    for (int i = 0; i < advancedCount_; ++i)
        advanced_[i]->setVisible(show);
    // Measured once, after the visibility has been set, so it is the height of whichever view the
    // first call shows. That call must therefore be made with show false, or the taller view would
    // be fixed as the standard height. The width of 500 is applied on this occasion only, and
    // later widths are kept.
    if (standardDialogHeight == 0) {
        adjustSize();
        standardDialogHeight = height();
        resize(500, standardDialogHeight);
    }
    if (show) {
        // Lifts the fixed height of the standard view, which had set both the minimum and the
        // maximum. QWIDGETSIZE_MAX is Qt's value for no maximum.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Fixes the height alone, so the user can still change the width, which the resize below
        // preserves.
        setFixedHeight(standardDialogHeight);
        resize(width(), standardDialogHeight);
    }
}

// The button names the view that the next press will bring up, not the one showing. Text, tool tip
// and advancedView_ must change together with the visibility.
void CloudSlicerPopUp::advancedButton()
{
    if (advancedView_) {
        showAdvancedOptions(false);
        advancedView_ = false;
        buttonAdvanced->setText(tr("Advanced"));
        buttonAdvanced->setToolTip(tr("Show advanced options."));
    } else {
        showAdvancedOptions(true);
        advancedView_ = true;
        buttonAdvanced->setText(tr("Standard"));
        buttonAdvanced->setToolTip(tr("Show standard options."));
    }
}

void CloudSlicerPopUp::exportToFile()
{
    exportGroupBox->setEnabled(exportToFileCheckBox->isChecked());
}

QString CloudSlicerPopUp::browseForDirectory(const QString& startDirectory, const QString& caption)
{
    return popupDirectoryDialog(startDirectory, this, caption);
}

void CloudSlicerPopUp::exportBrowseDirectory()
{
    QString path = browseForDirectory(directoryLineEdit->text(), tr("Export Directory"));
    // Removes one trailing separator of either kind, so "/data/scans/" is shown as "/data/scans".
    if (path.endsWith('/') || path.endsWith('\\'))
        path.chop(1);
    directoryLineEdit->setText(path);
    // The slot runs on the press and the directory dialog can take the mouse release, which would
    // leave the button looking pressed.
    browseExportPushButton->setDown(false);
}

void CloudSlicerPopUp::processButton()
{
    // accept ends the dialog with Accepted, the one result on which the prompt box copies values
    // back. After a failed check the dialog stays open with the input intact.
    if (validateInput())
        accept();
}

// Changes the widgets only, so Cancel afterwards still leaves the caller's record as it was.
void CloudSlicerPopUp::defaultsButton()
{
    setStandardDefaults();
    setAdvancedDefaults();
}

// Returns 0 when the record has been updated, -1 when the dialog ended any other way and -5 when
// it could not be allocated; the record is untouched in the last two cases.
int cloudSlicerPromptBox(SliceParameters& params)
{
    // The pointer is null before the first call and again after the main window has destroyed the
    // dialog, so a new one is then built. Otherwise the dialog is reused with the view it last
    // showed.
    if (slicer == nullptr) {
        slicer = new (std::nothrow) CloudSlicerPopUp(hasMainWindow() ? getMainWindow() : nullptr);
        if (slicer == nullptr) {
            reportOutOfMemory();
            runLog << "cloudSlicerPromptBox ==> out of memory!" << std::endl;
            return -5;
        }
    }
    // Refilled on each call, so edits left over from a cancelled run do not reappear. The standard
    // half must come first, as the advanced half corrects the direction texts it writes.
    slicer->setStandardValues(params);
    slicer->setAdvancedValues(params);
    // Keeps the view as the user last left it, and on the first call also measures the standard
    // height.
    slicer->showAdvancedOptions(slicer->advancedShown());
    if (runPromptDialog(*slicer) != QDialog::Accepted)
        return -1;
    slicer->getStandardValues(params);
    slicer->getAdvancedValues(params);
    return 0;
}
