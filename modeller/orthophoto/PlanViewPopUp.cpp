/*
 * Builds the orthophoto options dialog, checks what is typed into it and starts the image
 * generator. A command function makes the dialog, hooks the program's message and progress
 * functions into the generator, and resets the fields before each show. The file name, option and
 * generate controls stay disabled until a plane pick has stored a normal, distance and outline in
 * the dialog's parameters; after that, a change of grid size recomputes the image size. Generate
 * validates the numbers, reads the fields into the parameters and hands a copy to a generator that
 * is kept between runs. Picking and highlight clearing go through a replaceable table of
 * functions.
 */
#include "PlanViewPopUp.h"

#include "core/Seam.h"
#include "modeller/dialogs/NumberInputFields.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/ByteText.h"

#include <MainWindowServices.h>
#include <MessageBox.h>
#include <ProgressBox.h>

#include <QPointer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

namespace {

// The main window owns the dialog: the pointer goes with it.
QPointer<PlanViewPopUp> dialog;

// Stream formatting keeps six significant digits, which hides the noise of values that went
// through toFloat(): a typed 0.01 is stored as the double 0.00999999977..., and comes back into
// the field as "0.01".
QString streamed(double value)
{
    std::ostringstream out;
    out << value;
    return QString::fromStdString(out.str());
}

// ".png" added when the name has it nowhere; blanks and braces become "_".
std::string imageName(std::string name)
{
    // The search is for ".png" anywhere, not just at the end, and the blanks are replaced after
    // the suffix is added: "my plan{1}" becomes "my_plan_1_.png". A second pass changes nothing,
    // which matters because a name picked with the file button is cleaned once there and again
    // when the fields are read.
    if (name.find(".png") == std::string::npos)
        name += ".png";
    for (char& c : name)
        if (c == ' ' || c == '{' || c == '}')
            c = '_';
    return name;
}

// The program's services behind the generator's callbacks.
int progressStartService(const char* title, int steps, int, void** handle, int)
{
    // The meter travels through the generator as an untyped handle, so it must go in as exactly a
    // ProgressMeter pointer: the step, text and end services cast it back to that type. It starts
    // as null, so the handle has a defined value even if no meter is made.
    ProgressMeter* meter = nullptr;
    const int result = startProgressPromptBox(title, steps, true, &meter, false);
    *handle = meter;
    return result;
}
void progressStepService(void* handle, int count, int, int)
{
    // The handle can be null when no meter was made; the step is then dropped and the generation
    // goes on without a display.
    if (handle != nullptr)
        static_cast<ProgressMeter*>(handle)->setCurrentStep(unsigned(count));
}
void progressTextService(void* handle, const char* text)
{
    if (handle != nullptr)
        updateProgressBox(static_cast<ProgressMeter*>(handle), text);
}
// Ends the progress display by destroying the meter. The cast is needed because deleting through a
// void pointer would not run the destructor; a null handle is harmless to delete.
void progressEndService(void* handle) { delete static_cast<ProgressMeter*>(handle); }

// The picked plane object's unit normal, constant and outline in world
// coordinates (the object's own coordinates are its host node's).
bool pickPlaneInActiveWindow(PlanViewParameters& p)
{
    // The parameters are written only after every check has passed, so a failed pick leaves the
    // plane of an earlier pick as it was.
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr)
        return false;
    Vector at;
    auto* plane = dynamic_cast<PlaneObject*>(window->pickObject(ArPLANE, &at));
    if (plane == nullptr) {
        showStatusMessage("Invalid, please try again");
        return false;
    }
    // Identity, so a plane object without a host node has its coordinates taken as world
    // coordinates already.
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (RotVkNode* host = plane->getHostNode())
        host->getCombinedTransform(m, 0);
    // Row-vector form: world = p M.
    auto toWorld = [&](const Vector& v, bool point) {
        // The translation sits in m[12] to m[14] and is multiplied by w: 1 for points, 0 for
        // directions. With a shift of (10, 0, 0), the root point (1, 2, 3) becomes (11, 2, 3),
        // while the normal (0, 0, 1) stays as it is.
        const double w = point ? 1.0 : 0.0;
        return Vector(v.x * m[0] + v.y * m[4] + v.z * m[8] + w * m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + w * m[13],
                      v.x * m[2] + v.y * m[6] + v.z * m[10] + w * m[14]);
    };
    Vector normal, root;
    plane->getNormal(normal, nullptr);
    plane->getRootPoint(root, nullptr);
    const Vector n = unitVector(toWorld(normal, false));
    int count = 0;
    float* radii = nullptr;
    BoundaryPoint* vertices = plane->getVertices(count, radii, nullptr);
    // A plane without vertices, or with a normal of zero length, can't be projected onto. Both
    // arrays belong to this function from the getVertices call on, so they are released on this
    // path as well as at the end.
    if (vertices == nullptr || count <= 0 || vectorLength(n) == 0.0) {
        delete[] vertices;
        delete[] radii;
        showStatusMessage("Invalid, please try again");
        return false;
    }
    p.planeNormal = FloatVector(n);
    // The product of two vectors is their dot product, so a point q lies on the plane when
    // planeNormal * q equals planeDistance. A normal of (0, 0, 1) and a world root of (2, 3, 5)
    // give 5. The root must be taken to world coordinates first, since the normal already is.
    p.planeDistance = n * toWorld(root, true);
    p.planeOutline.clear();
    for (int i = 0; i < count; ++i)
        p.planeOutline.emplace_back(toWorld(vertices[i].position, true), vertices[i].tag);
    delete[] vertices;
    delete[] radii;
    return true;
}

void setTip(QWidget* w, const QString& tip) { w->setToolTip(tip); }

}  // namespace

// Returns the one table by reference, so a caller can replace a slot and the dialog uses the
// replacement from its next call. As a static inside the function it is built on the first call,
// which also makes it usable while other file-level objects are still being initialised.
PlanViewPickServices& planViewPickServices()
{
    static PlanViewPickServices services{pickPlaneInActiveWindow, [] {
                                             if (threeDrawClass_c* w = activeThreeDrawWindow())
                                                 w->clearHighlights();
                                         }};
    return services;
}

PlanViewPopUp* planViewPopUp() { return dialog; }

// Opens the dialog without waiting for it: show() returns at once, so the 0 says nothing about
// whether an image was made.
extern "C" int planViewPromptBox(bool useLoadedDefault)
{
    if (dialog == nullptr) {
        // The generator reports through these callbacks, so they are in place before the dialog,
        // and with it the generator, can exist. Setting them once is enough, as they are not tied
        // to a particular dialog object.
        setPlanViewMessageCallback(showMessage);
        setPlanViewProgressStartCallback(progressStartService);
        setPlanViewProgressStepCallback(progressStepService);
        setPlanViewProgressTextCallback(progressTextService);
        setPlanViewProgressEndCallback(progressEndService);
        dialog = new PlanViewPopUp(getMainWindow(), nullptr, false, Qt::WindowFlags(), useLoadedDefault);
    }
    dialog->resetFields();
    // Enabling the dialog does not enable the controls that resetFields disabled one by one; those
    // wait for a plane pick.
    dialog->setEnabled(true);
    dialog->show();
    return 0;
}

PlanViewPopUp::PlanViewPopUp(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags, bool useLoaded)
    : QDialog(parent, flags), useLoadedDefault(useLoaded)
{
    setObjectName(name != nullptr ? name : "PlanViewPopUp");
    setModal(modal);
    parameters.previewOnly = false;
    // Returns the plain QWidget so that one helper serves every control; the static casts at the
    // calls just restore the type that was constructed in the same expression. The object names
    // equal the member names.
    auto named = [](QWidget* w, const char* objectName) {
        w->setObjectName(objectName);
        return w;
    };
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->setSpacing(2);

    GroupBox4 = static_cast<QGroupBox*>(named(new QGroupBox(this), "GroupBox4"));
    QFont bold = GroupBox4->font();
    bold.setBold(true);
    GroupBox4->setFont(bold);
    auto* details = new QGridLayout(GroupBox4);
    details->setContentsMargins(4, 2, 4, 2);
    details->setSpacing(2);
    TextLabel3_2 = static_cast<QLabel*>(named(new QLabel(GroupBox4), "TextLabel3_2"));
    planViewPNGFilename = static_cast<QLineEdit*>(named(new QLineEdit(GroupBox4), "planViewPNGFilename"));
    selectFileBtn = static_cast<QPushButton*>(named(new QPushButton(GroupBox4), "selectFileBtn"));
    TextLabel3 = static_cast<QLabel*>(named(new QLabel(GroupBox4), "TextLabel3"));
    planViewGridSizeField = static_cast<QLineEdit*>(named(new QLineEdit(GroupBox4), "planViewGridSizeField"));
    TextLabel3_3 = static_cast<QLabel*>(named(new QLabel(GroupBox4), "TextLabel3_3"));
    TextLabel4 = static_cast<QLabel*>(named(new QLabel(GroupBox4), "TextLabel4"));
    imageSizeLabel = static_cast<QLabel*>(named(new QLabel(GroupBox4), "imageSizeLabel"));
    // Child widgets inherit the font of their group box, which was just made bold, so the ones in
    // this box are given the font of the dialog's parent explicitly.
    for (QWidget* w : std::initializer_list<QWidget*>{TextLabel3_2, planViewPNGFilename, selectFileBtn, TextLabel3,
                                                      planViewGridSizeField, TextLabel3_3, TextLabel4, imageSizeLabel})
        w->setFont(parent != nullptr ? parent->font() : QFont());
    details->addWidget(TextLabel3_2, 0, 0);
    details->addWidget(planViewPNGFilename, 0, 1);
    details->addWidget(selectFileBtn, 0, 2);
    details->addWidget(TextLabel3, 1, 0);
    details->addWidget(planViewGridSizeField, 1, 1);
    details->addWidget(TextLabel3_3, 1, 2);
    details->addWidget(TextLabel4, 2, 0);
    details->addWidget(imageSizeLabel, 2, 1, 1, 2);
    top->addWidget(GroupBox4);

    GroupBox3 = static_cast<QGroupBox*>(named(new QGroupBox(this), "GroupBox3"));
    auto* pick = new QVBoxLayout(GroupBox3);
    pick->setContentsMargins(4, 2, 4, 2);
    thinButtonSelectPlane = static_cast<QPushButton*>(named(new QPushButton(GroupBox3), "thinButtonSelectPlane"));
    pick->addWidget(thinButtonSelectPlane);
    top->addWidget(GroupBox3);

    GroupBox2 = static_cast<QGroupBox*>(named(new QGroupBox(this), "GroupBox2"));
    auto* thickness = new QGridLayout(GroupBox2);
    thickness->setContentsMargins(4, 2, 4, 2);
    thickness->setSpacing(2);
    TextLabel1 = static_cast<QLabel*>(named(new QLabel(GroupBox2), "TextLabel1"));
    planViewDepthForwardField = static_cast<QLineEdit*>(named(new QLineEdit(GroupBox2), "planViewDepthForwardField"));
    TextLabel3_3_3 = static_cast<QLabel*>(named(new QLabel(GroupBox2), "TextLabel3_3_3"));
    TextLabel2 = static_cast<QLabel*>(named(new QLabel(GroupBox2), "TextLabel2"));
    planViewDepthBackwardField =
        static_cast<QLineEdit*>(named(new QLineEdit(GroupBox2), "planViewDepthBackwardField"));
    TextLabel3_3_2 = static_cast<QLabel*>(named(new QLabel(GroupBox2), "TextLabel3_3_2"));
    thickness->addWidget(TextLabel1, 0, 0);
    thickness->addWidget(planViewDepthForwardField, 0, 1);
    thickness->addWidget(TextLabel3_3_3, 0, 2);
    thickness->addWidget(TextLabel2, 1, 0);
    thickness->addWidget(planViewDepthBackwardField, 1, 1);
    thickness->addWidget(TextLabel3_3_2, 1, 2);
    top->addWidget(GroupBox2);

    GroupBox4_2 = static_cast<QGroupBox*>(named(new QGroupBox(this), "GroupBox4_2"));
    auto* options = new QGridLayout(GroupBox4_2);
    options->setContentsMargins(4, 2, 4, 2);
    options->setSpacing(2);
    checkAdjustIntensity = static_cast<QCheckBox*>(named(new QCheckBox(GroupBox4_2), "checkAdjustIntensity"));
    checkEnlargePixels = static_cast<QCheckBox*>(named(new QCheckBox(GroupBox4_2), "checkEnlargePixels"));
    checkPreview = static_cast<QCheckBox*>(named(new QCheckBox(GroupBox4_2), "checkPreview"));
    checkUseLoaded = static_cast<QCheckBox*>(named(new QCheckBox(GroupBox4_2), "checkUseLoaded"));
    checkShrinkPlane = static_cast<QCheckBox*>(named(new QCheckBox(GroupBox4_2), "checkShrinkPlane"));
    checkUsePartials = static_cast<QCheckBox*>(named(new QCheckBox(GroupBox4_2), "checkUsePartials"));
    checkAddToExisting = static_cast<QCheckBox*>(named(new QCheckBox(GroupBox4_2), "checkAddToExisting"));
    TextLabel3_2_2 = static_cast<QLabel*>(named(new QLabel(GroupBox4_2), "TextLabel3_2_2"));
    planViewExistingFilename =
        static_cast<QLineEdit*>(named(new QLineEdit(GroupBox4_2), "planViewExistingFilename"));
    selectExistingFileBtn = static_cast<QPushButton*>(named(new QPushButton(GroupBox4_2), "selectExistingFileBtn"));
    TextLabel4_2 = static_cast<QLabel*>(named(new QLabel(GroupBox4_2), "TextLabel4_2"));
    missingPixelCount = static_cast<QSpinBox*>(named(new QSpinBox(GroupBox4_2), "missingPixelCount"));
    TextLabel4_2_2 = static_cast<QLabel*>(named(new QLabel(GroupBox4_2), "TextLabel4_2_2"));
    missingPixelCount->setRange(0, 9);
    missingPixelCount->setValue(3);
    // The seven check boxes take rows 0 to 6 across all three columns. The existing-file controls
    // then share row 7, where the post-increment on the last of them moves the fill controls to
    // row 8.
    int row = 0;
    for (QCheckBox* box : {checkAdjustIntensity, checkEnlargePixels, checkPreview, checkUseLoaded, checkShrinkPlane,
                           checkUsePartials, checkAddToExisting})
        options->addWidget(box, row++, 0, 1, 3);
    options->addWidget(TextLabel3_2_2, row, 0);
    options->addWidget(planViewExistingFilename, row, 1);
    options->addWidget(selectExistingFileBtn, row++, 2);
    options->addWidget(TextLabel4_2, row, 0);
    options->addWidget(missingPixelCount, row, 1);
    options->addWidget(TextLabel4_2_2, row, 2);
    top->addWidget(GroupBox4_2);

    auto* buttons = new QHBoxLayout;
    thinButtonOk = static_cast<QPushButton*>(named(new QPushButton(this), "thinButtonOk"));
    thinButtonCancel = static_cast<QPushButton*>(named(new QPushButton(this), "thinButtonCancel"));
    // Without auto-default, pressing Enter in a text field does not trigger Generate or Cancel.
    thinButtonOk->setAutoDefault(false);
    thinButtonCancel->setAutoDefault(false);
    buttons->addWidget(thinButtonOk);
    buttons->addWidget(thinButtonCancel);
    top->addLayout(buttons);

    // Must come after every widget has been made, since it dereferences nearly all of them. Though
    // the method is virtual, a call from the constructor runs this class's version, not that of a
    // derived class.
    languageChange();

    // Initial states.
    planViewPNGFilename->setText(".png");
    planViewExistingFilename->setText(".png");
    planViewGridSizeField->setText(streamed(parameters.pixelSize));
    planViewDepthForwardField->setText(streamed(parameters.depthForward));
    planViewDepthBackwardField->setText(streamed(parameters.depthBackward));
    rememberedForward = planViewDepthForwardField->text();
    rememberedBackward = planViewDepthBackwardField->text();
    rememberedGridSize = planViewGridSizeField->text();
    checkEnlargePixels->setChecked(true);
    checkUseLoaded->setChecked(useLoadedDefault);
    // The signals are connected further down, so the check box changes above reach no slot and the
    // parameters are set by hand to match.
    parameters.enlargePixels = true;
    parameters.useLoadedImages = useLoadedDefault;
    for (QWidget* w : std::initializer_list<QWidget*>{planViewPNGFilename, planViewGridSizeField, checkAdjustIntensity,
                                                      checkEnlargePixels, checkPreview, checkUseLoaded,
                                                      checkShrinkPlane, checkUsePartials, planViewExistingFilename,
                                                      selectExistingFileBtn, missingPixelCount, thinButtonOk})
        w->setEnabled(false);

    setTabOrder(planViewDepthForwardField, planViewDepthBackwardField);
    setTabOrder(planViewDepthBackwardField, planViewGridSizeField);
    setTabOrder(planViewGridSizeField, thinButtonSelectPlane);
    setTabOrder(thinButtonSelectPlane, checkPreview);
    setTabOrder(checkPreview, thinButtonOk);
    setTabOrder(thinButtonOk, thinButtonCancel);

    // Connected only now, so that filling in the initial values runs none of the slots. The
    // buttons use pressed, not clicked, so they act when the mouse button goes down.
    connect(thinButtonSelectPlane, &QPushButton::pressed, this, &PlanViewPopUp::thinButtonSelectPlane_pressed);
    connect(planViewDepthForwardField, &QLineEdit::textChanged, this,
            &PlanViewPopUp::planViewDepthForwardField_textChanged);
    connect(planViewDepthBackwardField, &QLineEdit::textChanged, this,
            &PlanViewPopUp::planViewDepthBackwardField_textChanged);
    connect(planViewGridSizeField, &QLineEdit::textChanged, this, &PlanViewPopUp::planViewGridSizeField_textChanged);
    connect(thinButtonOk, &QPushButton::pressed, this, &PlanViewPopUp::thinButtonOk_pressed);
    connect(thinButtonCancel, &QPushButton::pressed, this, &PlanViewPopUp::thinButtonCancel_pressed);
    connect(planViewPNGFilename, &QLineEdit::textChanged, this, &PlanViewPopUp::planViewPNGFilename_textChanged);
    connect(checkPreview, &QCheckBox::toggled, this, &PlanViewPopUp::checkPreview_toggled);
    connect(selectFileBtn, &QPushButton::pressed, this, &PlanViewPopUp::selectFileBtn_pressed);
    connect(checkAddToExisting, &QCheckBox::toggled, this, &PlanViewPopUp::checkAddToExisting_toggled);
    connect(checkEnlargePixels, &QCheckBox::toggled, this, &PlanViewPopUp::checkEnlargePixels_toggled);
    connect(checkAdjustIntensity, &QCheckBox::toggled, this, &PlanViewPopUp::checkAdjustIntensity_toggled);
    connect(missingPixelCount, &QSpinBox::valueChanged, this, &PlanViewPopUp::missingPixelCount_valueChanged);
    connect(selectExistingFileBtn, &QPushButton::pressed, this, &PlanViewPopUp::selectExistingFileBtn_pressed);
    connect(checkShrinkPlane, &QCheckBox::toggled, this, &PlanViewPopUp::checkShrinkPlane_toggled);
    connect(checkUseLoaded, &QCheckBox::toggled, this, &PlanViewPopUp::checkUseLoaded_toggled);
    connect(checkUsePartials, &QCheckBox::toggled, this, &PlanViewPopUp::checkUsePartials_toggled);

    // The hint is taken once all texts are set, so longer translations widen the fixed size: a
    // hint of 300 by 500 gives 300 by 540.
    const QSize hint = minimumSizeHint();
    setFixedSize(std::max(265, hint.width()), std::max(540, hint.height()));
}

PlanViewPopUp::~PlanViewPopUp()
{
    // The guarded pointer would clear itself only later, in the base class destructor. Clearing it
    // here makes planViewPopUp() return null while the rest of the object is being torn down. The
    // comparison keeps a second instance from clearing the pointer to the first.
    if (dialog == this)
        dialog = nullptr;
}

void PlanViewPopUp::languageChange()
{
    setWindowTitle(tr("Orthophoto Options"));
    GroupBox4->setTitle(tr("Image Details"));
    TextLabel3_2->setText(tr("Filename"));
    setTip(TextLabel3_2, tr("Name of the file to generate."));
    setTip(planViewPNGFilename, tr("Name of the file to generate."));
    selectFileBtn->setText(tr("..."));
    setTip(selectFileBtn, tr("Select the output file."));
    TextLabel3->setText(tr("Pixel Dimension"));
    setTip(TextLabel3, tr("Distance between pixels, in metres, e.g. 1 for a centimetre."));
    setTip(planViewGridSizeField, tr("Distance between pixels, in metres, e.g. 1 for a centimetre."));
    for (QLabel* m : {TextLabel3_3, TextLabel3_3_3, TextLabel3_3_2}) {
        m->setText(tr("m"));
        setTip(m, tr("Distance between pixels, in metres, e.g. 0."));
    }
    TextLabel4->setText(tr("Calculated Size:"));
    setTip(TextLabel4, tr("Resulting image size in pixels."));
    imageSizeLabel->setText(tr("No plane selected"));
    setTip(imageSizeLabel, tr("Resulting image size in pixels."));
    thinButtonSelectPlane->setText(tr("Select Target Plane "));
    setTip(thinButtonSelectPlane, tr("Select the plane you want an image of."));
    GroupBox2->setTitle(tr("Capture Thickness"));
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox2, TextLabel1, planViewDepthForwardField, TextLabel2,
                                                      planViewDepthBackwardField})
        setTip(w, tr("Thickness of the area to capture data from."));
    TextLabel1->setText(tr("Forward"));
    TextLabel2->setText(tr("Backward"));
    GroupBox4_2->setTitle(tr("Options"));
    checkAdjustIntensity->setText(tr("Normalise intensity"));
    setTip(checkAdjustIntensity, tr("Normalise intensity based on range."));
    checkEnlargePixels->setText(tr("Enlarge pixels based on range"));
    setTip(checkEnlargePixels, tr("Enlarge pixels based on range."));
    checkPreview->setText(tr("Generate preview"));
    setTip(checkPreview, tr("Generate quick preview image: sub-sampled 1-in-8."));
    checkUseLoaded->setText(tr("Use loaded images"));
    setTip(checkUseLoaded, tr("Use the currently loaded images.  If not checked, the shown images will be used."));
    checkShrinkPlane->setText(tr("Shrink plane (no acute points)"));
    setTip(checkShrinkPlane, tr("Avoid small angles between the plane and the scanner."));
    checkUsePartials->setText(tr("Use selected partials"));
    // The program name is put in after translation, so translators see one fixed text with "%s" in
    // it, whatever the program is called.
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = "vandrel";
    setTip(checkUsePartials,
           tr("Use the currently selected partials.  Otherwise, %s will calculate the partial corners to use.")
               .replace("%s", program));
    checkAddToExisting->setText(tr("Add to existing image"));
    setTip(checkAddToExisting, tr("Add data to an existing image."));
    TextLabel3_2_2->setText(tr("Existing file"));
    setTip(TextLabel3_2_2, tr("Name of the exisiting file to add data to."));
    setTip(planViewExistingFilename, tr("Name of the existing file to add data to."));
    selectExistingFileBtn->setText(tr("..."));
    setTip(selectExistingFileBtn, tr("Select the existing file."));
    const QString fill = tr("Fill in missing pixels by averaging their neighbours.  Fills blocks of up to this many "
                            "adjacent missing pixels.");
    TextLabel4_2->setText(tr("Fill"));
    TextLabel4_2_2->setText(tr("missing pixels"));
    for (QWidget* w : std::initializer_list<QWidget*>{TextLabel4_2, missingPixelCount, TextLabel4_2_2})
        setTip(w, fill);
    thinButtonOk->setText(tr("Generate Image"));
    setTip(thinButtonOk, tr("Generate image."));
    thinButtonCancel->setText(tr("Cancel"));
}

// Puts the dialog back to the state before a pick while keeping what was entered: the numbers are
// refilled from the parameters, and the check boxes, though disabled, keep their marks.
void PlanViewPopUp::resetFields()
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             planViewPNGFilename, planViewExistingFilename, planViewGridSizeField, checkPreview, checkAddToExisting,
             checkEnlargePixels, checkAdjustIntensity, checkShrinkPlane, checkUseLoaded, checkUsePartials,
             missingPixelCount, thinButtonOk, selectFileBtn, selectExistingFileBtn})
        w->setEnabled(false);
    planViewDepthForwardField->setText(streamed(parameters.depthForward));
    planViewDepthBackwardField->setText(streamed(parameters.depthBackward));
    if (parameters.pixelSize < 0) {
        showStatusMessage("INVALID negative grid size");
        planViewGridSizeField->setText("1");
    } else {
        planViewGridSizeField->setText(streamed(parameters.pixelSize));
    }
    // The change slots pass these texts to the input check together with the field, so they are
    // brought into line with the values just filled in.
    rememberedForward = planViewDepthForwardField->text();
    rememberedBackward = planViewDepthBackwardField->text();
    rememberedGridSize = planViewGridSizeField->text();
    // Dropping the outline means every opening needs a new pick. It must come before the size
    // update, which then shows "No plane selected" in place of the size of the last plane.
    parameters.planeOutline.clear();
    updateImageSize();
}

bool PlanViewPopUp::updateImageSize()
{
    // Turns the outline into the plane's own frame and measures its extent there. Only the second
    // and third rows of the rotation are used, as they give the two in-plane directions; the first
    // row would give the position across the plane.
    double rotation[16];
    PlanViewGenerator::planeFrameRotation(
        Vector(parameters.planeNormal.x, parameters.planeNormal.y, parameters.planeNormal.z), rotation);
    float lowY = 100000000.0f, lowZ = 100000000.0f, highY = -100000000.0f, highZ = -100000000.0f;
    for (const BoundaryPoint& v : parameters.planeOutline) {
        const Vector& p = v.position;
        const float y = float(rotation[4] * p.x + rotation[5] * p.y + rotation[6] * p.z);
        const float z = float(rotation[8] * p.x + rotation[9] * p.y + rotation[10] * p.z);
        lowY = std::min(lowY, y);
        highY = std::max(highY, y);
        lowZ = std::min(lowZ, z);
        highZ = std::max(highZ, z);
    }
    const float v = planViewGridSizeField->text().toFloat();
    double w = 0, h = 0;
    // Neither above nor below zero catches 0 and NaN alike. toFloat() gives 0 for text it can't
    // read, so an empty field also ends up here.
    if (!(v > 0) && !(v < 0)) {
        imageSizeLabel->setText(tr("Zero grid size"));
    } else if (parameters.planeOutline.empty()) {
        imageSizeLabel->setText(tr("No plane selected"));
    } else {
        // Pixels per metre are cut to a whole number before use. A grid size of 0.01 gives 100, so
        // a plane of 5 by 3 metres is shown as 500x300; 0.3 gives 3.33, cut to 3, and the same
        // plane is 15x9.
        const double ppm = double(std::trunc(1.0f / v));
        w = std::trunc(ppm * double(highY - lowY));
        h = std::trunc(ppm * double(highZ - lowZ));
        imageSizeLabel->setText(QString::number(qint64(w)) + "x" + QString::number(qint64(h)));
    }
    // Each side is limited to 32000 and the total to 100 million pixels: 20000 by 6000 fits both
    // sides but is refused for its 120 million pixels. Without a plane or a grid size both sides
    // are still 0 and the result is true, so true alone does not mean that an image can be made.
    return !(w > 32000 || h > 32000 || w * h > 100000000);
}

// Copies the fields into the given parameters without checking them; thinButtonOk_pressed does the
// checks first. The plane normal, distance and outline are left alone, since they come from the
// pick and have no field.
void PlanViewPopUp::readParameters(PlanViewParameters& out)
{
    out.depthForward = double(planViewDepthForwardField->text().toFloat());
    out.depthBackward = double(planViewDepthBackwardField->text().toFloat());
    out.pixelSize = double(planViewGridSizeField->text().toFloat());
    // The field holds the name's bytes (core/ByteText.h): Latin-1 would
    // write a UTF-8 name under other bytes, and lose any other character.
    out.imageFileName = imageName(byteTextFromQString(planViewPNGFilename->text()));
    out.previewOnly = checkPreview->isChecked();
    out.addToExisting = checkAddToExisting->isChecked();
    out.enlargePixels = checkEnlargePixels->isChecked();
    out.normaliseIntensity = checkAdjustIntensity->isChecked();
    out.shrinkPlane = checkShrinkPlane->isChecked();
    out.useLoadedImages = checkUseLoaded->isChecked();
    out.useSelectedPartials = checkUsePartials->isChecked();
    out.missingPixelFill = missingPixelCount->value();
}

void PlanViewPopUp::thinButtonSelectPlane_pressed()
{
    // An empty std::function throws when called, so each slot is tested for being filled before it
    // is used.
    if (!planViewWindowServices().hasActiveWindow || !planViewWindowServices().hasActiveWindow())
        return;
    PlanViewPickServices& pick = planViewPickServices();
    if (!pick.pickPlane || !pick.pickPlane(parameters))
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{planViewPNGFilename, planViewGridSizeField, checkPreview,
                                                      thinButtonOk, selectFileBtn, checkAddToExisting})
        w->setEnabled(true);
    // The name and button of the existing file follow their check box, which keeps its mark from
    // an earlier use, so they can't simply be enabled along with the rest.
    planViewExistingFilename->setEnabled(checkAddToExisting->isChecked());
    selectExistingFileBtn->setEnabled(checkAddToExisting->isChecked());
    checkEnlargePixels->setEnabled(true);
    // Each successful pick turns enlarging, and below it intensity normalisation, on again, even
    // if the user had switched them off for the previous plane.
    checkEnlargePixels->setChecked(true);
    checkShrinkPlane->setEnabled(true);
    checkUseLoaded->setEnabled(true);
    // Selected partials are taken from loaded images, so this option is open only while loaded
    // images are in use.
    checkUsePartials->setEnabled(checkUseLoaded->isChecked());
    checkAdjustIntensity->setEnabled(true);
    checkAdjustIntensity->setChecked(true);
    missingPixelCount->setEnabled(true);
    // If the new plane is too large at the current grid size, the field goes to one pixel per
    // metre. The text change runs planViewGridSizeField_textChanged, which refreshes the size
    // label.
    if (!updateImageSize())
        planViewGridSizeField->setText("1");
}

void PlanViewPopUp::planViewDepthForwardField_textChanged(const QString&)
{
    numberInputChangeFirewall(planViewDepthForwardField, &rememberedForward, false);
}

void PlanViewPopUp::planViewDepthBackwardField_textChanged(const QString&)
{
    numberInputChangeFirewall(planViewDepthBackwardField, &rememberedBackward, false);
}

void PlanViewPopUp::planViewGridSizeField_textChanged(const QString&)
{
    numberInputChangeFirewall(planViewGridSizeField, &rememberedGridSize, false);
    // Comes after the input check, so the size is computed from the text the field holds then. The
    // result is ignored: while typing, a size that is too large is only displayed, and the refusal
    // waits for Generate.
    updateImageSize();
}

void PlanViewPopUp::thinButtonOk_pressed()
{
    double forward = 0, backward = 0, gridSize = 0;
    // The checks run in this order and stop at the first failure. Depths may be negative, down to
    // -1000, which moves that side of the slab across the plane; the grid size runs from 0 to
    // 1000.
    if (numberInputApplyFirewall(planViewDepthForwardField, false, &forward, -1000, 1000) != 0 ||
        numberInputApplyFirewall(planViewDepthBackwardField, false, &backward, -1000, 1000) != 0 ||
        numberInputApplyFirewall(planViewGridSizeField, false, &gridSize, 0, 1000) != 0) {
        showMessage("Invalid/missing parameter for image, please try again.", 4);
        return;
    }
    // A pixel dimension of 0 or below gives no pixels per metre: refused here.
    if (!(planViewGridSizeField->text().toFloat() > 0)) {
        imageSizeLabel->setText(tr("Zero grid size"));
        showMessage("Invalid/missing parameter for image, please try again.", 4);
        return;
    }
    if (!updateImageSize()) {
        showMessage("Image size is too large, try increasing pixel dimension.", 4);
        // Raises the pixel dimension tenfold, for example from 0.001 to 0.01, which cuts the pixel
        // count to about a hundredth. Nothing is generated yet: the user sees the new size and has
        // to press Generate again.
        planViewGridSizeField->setText(streamed(gridSize * 10));
        return;
    }
    readParameters(parameters);
    if (!generator)
        generator = std::make_unique<PlanViewGenerator>(parameters);
    // The generator outlives a run, so the constructor's parameters would go stale; this copy
    // gives each run the current plane and options.
    generator->parameters = parameters;
    // Blocks input to the dialog while the generator works. Each way out below has to enable it
    // again, because the same object is shown the next time.
    setEnabled(false);
    // A result of 0 ends the attempt with the dialog still open and its fields intact, so the user
    // can change them and try again.
    if (generator->prepareOutput() == 0) {
        setEnabled(true);
        return;
    }
    if (planViewPickServices().clearHighlights)
        planViewPickServices().clearHighlights();
    generator->generate();
    accept();
    hide();
    setEnabled(true);
}

void PlanViewPopUp::thinButtonCancel_pressed()
{
    if (planViewPickServices().clearHighlights)
        planViewPickServices().clearHighlights();
    hide();
}

// Nothing to do while typing: the name is cleaned and stored when Generate reads the fields.
void PlanViewPopUp::planViewPNGFilename_textChanged(const QString&) {}

// Like the other one-line slots here, keeps the parameters in step with its control;
// readParameters reads the same control again before generating.
void PlanViewPopUp::checkPreview_toggled(bool on) { parameters.previewOnly = on; }

void PlanViewPopUp::selectFileBtn_pressed()
{
    std::string name;
    // Cancelling the file dialog leaves both the parameters and the field unchanged.
    if (!popupFileDialog(name, QString(), "*.png", this, "Image file name", false))
        return;
    parameters.imageFileName = imageName(name);
    planViewPNGFilename->setText(byteTextToQString(parameters.imageFileName));
}

void PlanViewPopUp::checkAddToExisting_toggled(bool on)
{
    parameters.addToExisting = on;
    planViewExistingFilename->setEnabled(on);
    selectExistingFileBtn->setEnabled(on);
}

void PlanViewPopUp::checkEnlargePixels_toggled(bool on) { parameters.enlargePixels = on; }

void PlanViewPopUp::checkAdjustIntensity_toggled(bool on) { parameters.normaliseIntensity = on; }

void PlanViewPopUp::missingPixelCount_valueChanged(int value) { parameters.missingPixelFill = value; }

void PlanViewPopUp::selectExistingFileBtn_pressed()
{
    std::string name;
    if (!popupFileDialog(name, QString(), "*.png", this, "Existing image file name", true))
        return;
    // Stored exactly as picked, without imageName: turning "old plan.png" into "old_plan.png"
    // would point to another file than the one chosen.
    parameters.existingFileName = name;
    planViewExistingFilename->setText(byteTextToQString(name));
}

void PlanViewPopUp::checkShrinkPlane_toggled(bool on) { parameters.shrinkPlane = on; }

// Keeps three options consistent: partials need loaded images, and shrinking is locked while
// partials are in use.
void PlanViewPopUp::checkUseLoaded_toggled(bool on)
{
    parameters.useLoadedImages = on;
    if (on) {
        checkUsePartials->setEnabled(true);
    } else {
        checkUsePartials->setEnabled(false);
        // Unchecking runs checkUsePartials_toggled, which clears the parameter too, but only if
        // the box was checked; the shrink box is therefore enabled here explicitly as well.
        checkUsePartials->setChecked(false);
        checkShrinkPlane->setEnabled(true);
    }
}

void PlanViewPopUp::checkUsePartials_toggled(bool on)
{
    parameters.useSelectedPartials = on;
    if (on) {
        checkShrinkPlane->setEnabled(false);
        // Unchecking also clears parameters.shrinkPlane through its own slot. The outline is
        // shrunk only when partials are calculated, so the option has no bearing on selected ones.
        checkShrinkPlane->setChecked(false);
    } else {
        checkShrinkPlane->setEnabled(true);
    }
}

// The seams declared here, in the list the start-up checks.
namespace {
// The slots are handed over as a function, so they are read when that function is called,
// including any replacements made by then.
const SeamListing listedSeam("planViewPickServices", [] { return planViewPickServices().members(); });
}  // namespace
