/*
 * Keeps one modal dialog in which a moving viewpoint is registered against a reference one.
 * registrationPromptBox() creates it when needed, binds the two nodes and, if it is to be shown,
 * waits in runUntilClosed() until finish() hides it and quits the loop. The buttons pass the work
 * to the function pointers in cloudRegistrationCalls(), and a null pointer skips that step. While
 * registering_ is set the slots and the close event do nothing, and registrationDone decides
 * whether the Close button commits.
 */
#include "RegistrationDlg.h"

#include "core/Seam.h"
#include "modeller/shell/MainWindowWidgets.h"

#include <QCloseEvent>
#include <QDoubleValidator>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Returns a reference to the one shared pointer, so the prompt function can set it and the
// destructor can clear it.
RegistrationDlg*& theDialog()
{
    static RegistrationDlg* dialog = nullptr;
    return dialog;
}

// Null by default, in which case runUntilClosed() waits in its own event loop.
RegistrationDialogRunner& runner()
{
    static RegistrationDialogRunner r = nullptr;
    return r;
}

// The Register button's own colours, saved once for the whole program.
struct SavedColours {
    // Stays false until the first setRegistering() call has stored both colours.
    bool saved = false;
    QColor button;
    QColor midlight;
};
SavedColours& savedColours()
{
    static SavedColours colours;
    return colours;
}

// Changes only the weight of the widget's current font. The group boxes are bold and their
// children would inherit that, so labels and fields are set back to Normal through this helper.
QFont weighted(QWidget* widget, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setWeight(weight);
    return font;
}

QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(weighted(label, QFont::Normal));
    return label;
}

QLineEdit* makeField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

// A read-out: no frame, light grey.
QLineEdit* makeReadout(QWidget* parent, const char* name, bool readOnly)
{
    QLineEdit* field = makeField(parent, name);
    field->setFrame(false);
    field->setReadOnly(readOnly);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(220, 220, 220));
    field->setPalette(palette);
    field->setAutoFillBackground(true);
    return field;
}

// Standard notation rules out entries such as "1e-3". The C locale fixes the point as decimal
// sign, which must match the getters, as they parse with the same locale. The parent passed in
// owns the validator.
QDoubleValidator* realValidator(QObject* parent, double lower, double upper, int decimals)
{
    auto* validator = new QDoubleValidator(lower, upper, decimals, parent);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    return validator;
}

// Shared by the validator and the two slots that read the threshold, so that all three agree on
// the limit.
constexpr double smallestThreshold = 0.00001;

// The 'f' format never switches to an exponent: 0.00001 with 8 decimals gives "0.00001000", not
// "1e-05".
QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// For example, 1, 2.5 and -3 become "1.0000, 2.5000, -3.0000".
QString triple(double x, double y, double z)
{
    return fixed(x, 4) + QStringLiteral(", ") + fixed(y, 4) + QStringLiteral(", ") + fixed(z, 4);
}

}  // namespace

// The table is built on first use, so start-up code elsewhere can fill it whatever the order in
// which the files' static objects are constructed.
CloudRegistrationCalls& cloudRegistrationCalls()
{
    static CloudRegistrationCalls calls;
    return calls;
}

// Builds the whole layout first and sets the texts last, because languageChange() writes to nearly
// every widget made here.
RegistrationDlg::RegistrationDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("Registration");
    setModal(true);
    setMinimumSize(537, 368);

    auto* outer = new QVBoxLayout(this);
    buttonGroup1 = new QGroupBox(this);
    buttonGroup1->setObjectName("buttonGroup1");
    outer->addWidget(buttonGroup1);
    auto* columns = new QHBoxLayout(buttonGroup1);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);

    buttonGroup2 = new QGroupBox(buttonGroup1);
    buttonGroup2->setObjectName("buttonGroup2");
    buttonGroup2->setFont(weighted(buttonGroup2, QFont::Bold));
    auto* parameters = new QGridLayout(buttonGroup2);
    thresholdLabel = makeLabel(buttonGroup2, "thresholdLabel");
    iterationsLabel = makeLabel(buttonGroup2, "iterationsLabel");
    convergenceLabel = makeLabel(buttonGroup2, "convergenceLabel");
    thresholdEdit = makeField(buttonGroup2, "thresholdEdit");
    maxIterationsEdit = makeField(buttonGroup2, "maxIterationsEdit");
    lineEdit15 = makeField(buttonGroup2, "lineEdit15");
    for (QLineEdit* field : {thresholdEdit, maxIterationsEdit, lineEdit15})
        field->setFont(weighted(field, QFont::Normal));
    // The threshold sizes the error bins of a run: a zero threshold would
    // divide by zero there, so the smallest finished entry is 0.00001.
    thresholdEdit->setValidator(realValidator(thresholdEdit, smallestThreshold, 5.0, 5));
    maxIterationsEdit->setValidator(new QIntValidator(1, 40, maxIterationsEdit));
    lineEdit15->setValidator(realValidator(lineEdit15, 0.00001, 0.5, 5));
    parameters->addWidget(thresholdLabel, 0, 0);
    parameters->addWidget(thresholdEdit, 0, 1);
    parameters->addWidget(iterationsLabel, 1, 0);
    parameters->addWidget(maxIterationsEdit, 1, 1);
    parameters->addWidget(convergenceLabel, 2, 0);
    parameters->addWidget(lineEdit15, 2, 1);
    left->addWidget(buttonGroup2);

    buttonGroup3 = new QGroupBox(buttonGroup1);
    buttonGroup3->setObjectName("buttonGroup3");
    buttonGroup3->setFont(weighted(buttonGroup3, QFont::Bold));
    auto* values = new QGridLayout(buttonGroup3);
    translationLabel = makeLabel(buttonGroup3, "translationLabel");
    rotationLabel = makeLabel(buttonGroup3, "rotationLabel");
    errorLabel = makeLabel(buttonGroup3, "errorLabel");
    iterationsShownLabel = makeLabel(buttonGroup3, "iterationsShownLabel");
    lineEdit10 = makeReadout(buttonGroup3, "lineEdit10", true);
    lineEdit11 = makeReadout(buttonGroup3, "lineEdit11", true);
    lineEdit12 = makeReadout(buttonGroup3, "lineEdit12", true);
    lineEdit7 = makeReadout(buttonGroup3, "lineEdit7", false);
    // The two arrays are paired by index, and the index is also the grid row, so an entry added to
    // one needs its partner at the same place in the other.
    QLabel* labels[] = {translationLabel, rotationLabel, errorLabel, iterationsShownLabel};
    QLineEdit* readouts[] = {lineEdit10, lineEdit11, lineEdit12, lineEdit7};
    for (int row = 0; row < 4; ++row) {
        readouts[row]->setFont(weighted(readouts[row], QFont::Normal));
        values->addWidget(labels[row], row, 0);
        values->addWidget(readouts[row], row, 1);
    }
    left->addWidget(buttonGroup3);

    buttonGroup5 = new QGroupBox(buttonGroup1);
    buttonGroup5->setObjectName("buttonGroup5");
    buttonGroup5->setFont(weighted(buttonGroup5, QFont::Bold));
    auto* histogram = new QVBoxLayout(buttonGroup5);
    frame3 = new QWidget(buttonGroup5);
    frame3->setObjectName("frame3");
    auto* frameLayout = new QVBoxLayout(frame3);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    graph_ = new Graph(frame3);
    // The graph sits in a layout inside this frame; taking its size hint as the minimum keeps the
    // dialog from squeezing it smaller.
    frame3->setMinimumSize(graph_->sizeHint());
    graph_->setFont(weighted(graph_, QFont::Normal));
    frameLayout->addWidget(graph_);
    histogram->addWidget(frame3, 1);
    progressBar1 = new QProgressBar(buttonGroup5);
    progressBar1->setObjectName("progressBar1");
    progressBar1->setAlignment(Qt::AlignCenter);
    progressBar1->setTextVisible(false);
    progressBar1->setValue(0);
    histogram->addWidget(progressBar1);
    columns->addWidget(buttonGroup5, 1);

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    registerIt = new QPushButton(this);
    registerIt->setObjectName("registerIt");
    // These are the colours that the first setRegistering() call saves and later puts back, so
    // they have to be in place before a run.
    QPalette palette = registerIt->palette();
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Button, QColor(228, 228, 228));
    registerIt->setPalette(palette);
    undo = new QPushButton(this);
    undo->setObjectName("undo");
    dismiss = new QPushButton(this);
    dismiss->setObjectName("dismiss");
    // The expanding spacers share out the spare width, which keeps the three buttons apart when
    // the dialog grows.
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(registerIt);
    buttons->addSpacerItem(new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(undo);
    buttons->addSpacerItem(new QSpacerItem(90, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(dismiss);
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    setTabOrder(thresholdEdit, maxIterationsEdit);
    setTabOrder(maxIterationsEdit, lineEdit15);
    setTabOrder(lineEdit15, registerIt);
    setTabOrder(registerIt, undo);
    setTabOrder(undo, dismiss);
    setTabOrder(dismiss, lineEdit10);
    setTabOrder(lineEdit10, lineEdit11);
    setTabOrder(lineEdit11, lineEdit12);

    graph_->setVerticalAxis(GraphAxis(0, 150, 900, tr("Population").toStdString(), 130, 0));
    graph_->setHorizontalAxis(GraphAxis(0, 2, 8, tr("Dist (mm)").toStdString(), 130, 1));

    connect(registerIt, &QPushButton::released, this, &RegistrationDlg::register_clicked);
    connect(undo, &QPushButton::clicked, this, &RegistrationDlg::undo_clicked);
    connect(dismiss, &QPushButton::clicked, this, &RegistrationDlg::dismiss_clicked);
    // A line edit with a validator emits this signal only while its text is acceptable.
    connect(thresholdEdit, &QLineEdit::returnPressed, this, &RegistrationDlg::thresholdEdit_returnPressed);
    // Return in a field must not press a button as well.
    for (QPushButton* button : {registerIt, undo, dismiss}) button->setAutoDefault(false);

    languageChange();
    // Nothing can be rejected before a run; enableReject() turns the button on.
    undo->setEnabled(false);
}

// A parent widget may delete the dialog. Clearing the shared pointer lets the next prompt create a
// new one, and the comparison keeps a dialog from clearing a pointer to another one.
RegistrationDlg::~RegistrationDlg()
{
    if (theDialog() == this) theDialog() = nullptr;
}

// Besides the captions this resets the read-outs, whose placeholders are translated too, and puts
// "Close" on the dismiss button. Values shown by a run are therefore replaced when it is called.
void RegistrationDlg::languageChange()
{
    setWindowTitle(tr("Registration"));
    setWhatsThis(tr("Inter Cloud Registration"));
    buttonGroup1->setTitle(tr("Inter Cloud Registration"));
    buttonGroup2->setTitle(tr("Registration Parameters"));
    buttonGroup3->setTitle(tr("Transformation Values"));
    buttonGroup5->setTitle(tr("Error Histogram"));
    thresholdLabel->setText(tr("Threshold Dist."));
    iterationsLabel->setText(tr("Iterations Max."));
    convergenceLabel->setText(tr("Convergence Error (mm)"));
    translationLabel->setText(tr("Translation"));
    rotationLabel->setText(tr("Rotation"));
    errorLabel->setText(tr("Error"));
    iterationsShownLabel->setText(tr("Iterations"));
    registerIt->setText(tr("Register"));
    undo->setText(tr("Reject"));
    dismiss->setText(tr("Close"));
    resetReadouts();
}

void RegistrationDlg::resetReadouts()
{
    lineEdit10->setText(tr("-,-,-  (mm)"));
    lineEdit11->setText(tr("-,-,-  (degs)"));
    lineEdit12->setText(tr("-  (mm)"));
    lineEdit7->setText(tr("0"));
}

// ---------------------------------------------------------------- parameters

double RegistrationDlg::getThreshold() const { return QLocale::c().toDouble(thresholdEdit->text()); }
// Text that does not parse, such as an empty field, reads as 0 here and in the two getters that
// use QLocale.
int RegistrationDlg::getIterations() const { return maxIterationsEdit->text().toInt(nullptr, 10); }
double RegistrationDlg::getConvergence() const { return QLocale::c().toDouble(lineEdit15->text()); }
void RegistrationDlg::setThreshold(double value) { thresholdEdit->setText(fixed(value, 8)); }
void RegistrationDlg::setIterations(int value) { maxIterationsEdit->setText(QString::number(value)); }
void RegistrationDlg::setConvergence(double value) { lineEdit15->setText(fixed(value, 8)); }

// ---------------------------------------------------------------- read-outs

void RegistrationDlg::showTranslation(double x, double y, double z) { lineEdit10->setText(triple(x, y, z)); }
void RegistrationDlg::showRotation(double x, double y, double z) { lineEdit11->setText(triple(x, y, z)); }
void RegistrationDlg::showError(double value) { lineEdit12->setText(fixed(value, 4)); }
void RegistrationDlg::showIterations(int value) { lineEdit7->setText(QString::number(value)); }
void RegistrationDlg::drawHistogram(const QPolygon& points) { graph_->drawSegments(points); }
void RegistrationDlg::setDistanceAxis(const GraphAxis& axis) { graph_->setHorizontalAxis(axis); }

void RegistrationDlg::setProgressMaximum(int steps) { progressBar1->setMaximum(steps); }
void RegistrationDlg::setProgressValue(int step) { progressBar1->setValue(step); }

// Remembers the wish even when it cannot be met yet. If it is called with true during a run, the
// button stays off, and setRegistering(false) then enables it.
void RegistrationDlg::enableReject(bool on)
{
    rejectWanted_ = on;
    undo->setEnabled(on && !registering_);
}

// Turns the Register button red for the length of a run and blocks the slots through registering_.
// The Reject button follows from both flags: it is on only when rejecting is wanted and no run is
// going on.
void RegistrationDlg::setRegistering(bool on)
{
    SavedColours& saved = savedColours();
    QPalette palette = registerIt->palette();
    // Saved only once: on a later call the button may already be red, and that red would be stored
    // as its own colour.
    if (!saved.saved) {
        saved.saved = true;
        saved.button = palette.color(QPalette::Button);
        saved.midlight = palette.color(QPalette::Midlight);
    }
    palette.setColor(QPalette::Button, on ? QColor(228, 0, 0) : saved.button);
    palette.setColor(QPalette::Midlight, on ? QColor(228, 0, 0) : saved.midlight);
    registerIt->setPalette(palette);
    registering_ = on;
    undo->setEnabled(rejectWanted_ && !on);
}

// ---------------------------------------------------------------- binding and running

void RegistrationDlg::bind(RotVkNode* moving, RotVkNode* reference)
{
    movingViewpoint = moving;
    referenceViewpoint = reference;
    enableReject(false);
    registerIt->setEnabled(true);
    dismiss->setText(tr("Close"));
}

void RegistrationDlg::runUntilClosed()
{
    show();
    raise();
    // An installed runner takes the place of the event loop. loop_ is not set in that case, so
    // finish() merely hides the dialog.
    if (RegistrationDialogRunner r = runner()) {
        r(*this);
        return;
    }
    QEventLoop loop;
    loop_ = &loop;
    // The dialog can be deleted while the loop runs; loop_ is then gone with it and must not be
    // written. Otherwise it is cleared, as it points to a local object.
    QPointer<RegistrationDlg> alive(this);
    loop.exec();
    if (alive) loop_ = nullptr;
}

// The common end of Reject, Close and reject(). Quitting only asks the loop to stop: the calling
// slot still runs to its end before runUntilClosed() continues.
void RegistrationDlg::finish()
{
    hide();
    if (loop_ != nullptr) loop_->quit();
}

// ---------------------------------------------------------------- slots

void RegistrationDlg::register_clicked()
{
    if (registering_) return;
    const double threshold = getThreshold();
    // The validator lets unfinished text stand in the field, so the value is tested again here. An
    // empty field reads as 0 and stops, 0.000009 stops too, and 0.00001 passes. The negated form
    // also catches NaN.
    if (!(threshold >= smallestThreshold)) {
        // Nothing runs on a threshold below the smallest one: the user corrects it.
        thresholdEdit->setFocus();
        return;
    }
    // Both buttons go off before the call, so that events handled during a run cannot close the
    // dialog or start a second run.
    dismiss->setEnabled(false);
    registerIt->setEnabled(false);
    const double convergence = getConvergence();
    const int iterations = getIterations();
    QPointer<RegistrationDlg> alive(this);
    if (auto call = cloudRegistrationCalls().registerCloud)
        call(movingViewpoint, referenceViewpoint, threshold, iterations, convergence);
    // The dialog may have been deleted during the call, and then no member can be touched.
    if (!alive) return;
    // Only the dismiss button comes back. Register stays off until bind() enables it for the next
    // prompt.
    dismiss->setEnabled(true);
    dismiss->setText(tr("Accept"));
}

// Takes the registration back and closes. Only the moving viewpoint is passed, and undo comes
// before end, as commit does in dismiss_clicked(). Clearing the flag in between leaves nothing
// marked for a commit.
void RegistrationDlg::undo_clicked()
{
    if (registering_) return;
    if (auto call = cloudRegistrationCalls().undo) call(movingViewpoint);
    registrationDone = false;
    if (auto call = cloudRegistrationCalls().end) call();
    finish();
}

// Serves as both "Close" and "Accept". The caption makes no difference here: registrationDone
// alone decides whether commit is called, while end follows in either case.
void RegistrationDlg::dismiss_clicked()
{
    if (registering_) return;
    if (registrationDone) {
        if (auto call = cloudRegistrationCalls().commit) call();
    }
    if (auto call = cloudRegistrationCalls().end) call();
    finish();
    // Still runs before the waiting loop returns, so the flag is already cleared when the prompt
    // function goes on.
    registrationDone = false;
}

// Return in the threshold field asks for the spread at that distance without starting a run. It
// applies the same lower limit as register_clicked() but leaves the focus where it is.
void RegistrationDlg::thresholdEdit_returnPressed()
{
    if (registering_) return;
    const double threshold = getThreshold();
    if (!(threshold >= smallestThreshold)) return;
    if (auto call = cloudRegistrationCalls().showSpread)
        call(movingViewpoint, referenceViewpoint, threshold, getIterations());
}

// Replaces the base class version, so Escape arrives here as well. finish() does the hiding and
// ends the loop, which leaves only the result to be set.
void RegistrationDlg::reject()
{
    // A run in progress holds the scans' registration data: it is not left
    // half-way.
    if (registering_) return;
    finish();
    registrationDone = false;
    setResult(QDialog::Rejected);
}

void RegistrationDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open during a run.
    if (registering_) {
        event->ignore();
        return;
    }
    reject();
    event->accept();
}

// ---------------------------------------------------------------- module functions

RegistrationDlg* registrationDialog() { return theDialog(); }

// Returns 0 whether or not the dialog is shown. With show false it only creates the dialog if
// needed and binds the nodes, without waiting.
int registrationPromptBox(RotVkNode* moving, RotVkNode* reference, bool show)
{
    // A reference to the shared pointer, so the assignment below is what registrationDialog()
    // returns from then on.
    RegistrationDlg*& dialog = theDialog();
    if (dialog == nullptr) {
        dialog = new RegistrationDlg(getWorkspaceBackground());
        dialog->setWindowFlags(dialog->windowFlags() | Qt::Dialog);
    }
    dialog->bind(moving, reference);
    if (!show) return 0;
    // The dialog is reused, so results and the flag of an earlier prompt are cleared before it is
    // shown. The three parameter fields keep their texts.
    dialog->resetReadouts();
    dialog->registrationDone = false;
    dialog->runUntilClosed();
    return 0;
}

// Gives back the runner set before, so a caller can restore it; null brings back the dialog's own
// loop.
RegistrationDialogRunner setRegistrationDialogRunner(RegistrationDialogRunner next)
{
    RegistrationDialogRunner previous = runner();
    runner() = next;
    return previous;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda looks at the pointers when it is called, not when this object is built, so functions
// installed in the meantime count as present. A member added to CloudRegistrationCalls needs an
// entry of its own here to be listed.
const SeamListing listedSeam("cloudRegistrationCalls", [] {
    const CloudRegistrationCalls& calls = cloudRegistrationCalls();
    return SeamMembers{{"registerCloud", calls.registerCloud != nullptr},
                       {"undo", calls.undo != nullptr},
                       {"commit", calls.commit != nullptr},
                       {"end", calls.end != nullptr},
                       {"showSpread", calls.showSpread != nullptr}};
});
}  // namespace
