/*
 * Builds the single registration window, hosts it in a BackingFrame and passes its button clicks
 * on to a linked table object. createRegistrationTablePromptBox makes the window on first use,
 * links the table and shows the frame; later calls reuse the same window and replace the link. The
 * constructor lays out two panes with empty holders, which addReferenceList and
 * addUnregisteredList fill afterwards. Hiding, showing, captions and colours go through frame_, so
 * the methods that use it first check that it is set. The table link may be null, in which case
 * the buttons do nothing.
 */
#include "RegistrationTablePopUp.h"

#include "modeller/shell/GenericListView.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/MessageBox.h"

#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace {

// The QPointer turns null by itself when the window is destroyed, for instance along with a parent
// widget. The next createRegistrationTablePromptBox then builds a new window instead of using a
// dangling pointer.
QPointer<RegistrationTablePopUp>& theOne()
{
    static QPointer<RegistrationTablePopUp> popUp;
    return popUp;
}

// Difference between the outer size of the frame and the size of its contents: a border on both
// sides in each direction, and the title bar in the height only. These must be added whenever a
// contents size is passed to setBorder.
constexpr int frameExtraWidth = 2 * BackingFrame::borderThickness;
constexpr int frameExtraHeight = 2 * BackingFrame::borderThickness + BackingFrame::titleHeight;

// Takes the widget's present font and changes only the weight. The argument is scaled by ten to
// Qt's 1 to 1000 range, so 75 gives 750 and 50 gives 500; the cast is needed because setWeight
// takes the enum.
QFont weighted(const QWidget* widget, int weight)
{
    QFont font = widget->font();
    font.setWeight(static_cast<QFont::Weight>(weight * 10));
    return font;
}

}  // namespace

// The window starts without a parent and is moved into the frame at the end, once its contents are
// complete. frameParent becomes the parent of the frame, not of this window.
RegistrationTablePopUp::RegistrationTablePopUp(QWidget* frameParent) : QWidget(nullptr)
{
    setObjectName("RegistrationTablePopUp");
    setWindowTitle(tr("Viewpoint Registration"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("RegistrationTablePopUpLayout");
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("splitter");
    // Builds one pane and stores its widgets in the members passed by reference. It returns the
    // pane's inner layout so that the caller can add more below the list holder, as the
    // unregistered pane does with the viewpoint name.
    auto pane = [this](QGroupBox*& box, const char* boxName, const QString& title, QFrame*& holder,
                       const char* holderName, QHBoxLayout*& holderLayout, const char* holderLayoutName) {
        // A child created on a QSplitter becomes a pane of it at once, so the order of the two
        // calls below decides which one is on the left.
        box = new QGroupBox(title, splitter);
        box->setObjectName(boxName);
        box->setFont(weighted(box, 75));
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(11, 11, 11, 11);
        inner->setSpacing(6);
        inner->setAlignment(Qt::AlignTop);
        holder = new QFrame(box);
        holder->setObjectName(holderName);
        holder->setFrameShape(QFrame::StyledPanel);
        holder->setFrameShadow(QFrame::Plain);
        // Stays empty until addList puts a list into it; the zero margins let the list fill the
        // holder.
        holderLayout = new QHBoxLayout(holder);
        holderLayout->setObjectName(holderLayoutName);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->setSpacing(0);
        inner->addWidget(holder);
        return inner;
    };
    pane(referenceGroupBox, "referenceGroupBox", tr("Reference Objects"), referenceListViewFrame,
         "referenceListViewFrame", referenceListViewFrameLayout, "referenceListViewFrameLayout");
    QVBoxLayout* unregisteredInner =
        pane(unregisteredGroupBox, "unregisteredGroupBox", tr("Unregistered Viewpoint"), unregisteredListViewFrame,
             "unregisteredListViewFrame", unregisteredListViewFrameLayout, "unregisteredListViewFrameLayout");
    auto* viewpointVertLayout = new QVBoxLayout();
    viewpointVertLayout->setObjectName("viewpointVertLayout");
    viewpointVertLayout->setSpacing(6);
    const QString viewpointTip = tr("The viewpoint being registered. ");
    viewpointTextLabel = new QLabel(tr("Viewpoint being registered"), unregisteredGroupBox);
    viewpointTextLabel->setObjectName("viewpointTextLabel");
    viewpointLineEdit = new QLineEdit(unregisteredGroupBox);
    viewpointLineEdit->setObjectName("viewpointLineEdit");
    viewpointLineEdit->setReadOnly(true);
    for (QWidget* w : {static_cast<QWidget*>(viewpointTextLabel), static_cast<QWidget*>(viewpointLineEdit)}) {
        w->setMaximumWidth(150);
        // Children inherit the font of their group box, which is set to the heavier weight, so the
        // label and the field need the lighter weight set on themselves.
        w->setFont(weighted(w, 50));
        w->setToolTip(viewpointTip);
        viewpointVertLayout->addWidget(w);
    }
    unregisteredInner->addLayout(viewpointVertLayout);
    // QSplitter shares out the available width in proportion to these numbers, so equal values
    // give panes of equal width rather than one pixel each.
    splitter->setSizes({1, 1});
    layout->addWidget(splitter);

    auto* buttonsLayout = new QHBoxLayout();
    buttonsLayout->setObjectName("buttonsLayout");
    buttonsLayout->setSpacing(6);
    auto button = [this, buttonsLayout](const char* name, const QString& text, const QString& tip,
                                        void (RegistrationTablePopUp::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, slot);
        buttonsLayout->addWidget(b);
        return b;
    };
    registerBttn = button("registerBttn", tr("Register"),
                          tr("Register the objects in the right pane against those in the left pane."),
                          &RegistrationTablePopUp::registerObjects);
    unregisterBttn = button("unregisterBttn", tr("Unregister"), tr("Unregister the objects in the right pane."),
                            &RegistrationTablePopUp::unregisterObjects);
    addMatchBttn =
        button("addMatchBttn", tr("Add"),
               tr("Add matching objects to the lists by selecting pairs within the 3D Modelling Window."),
               &RegistrationTablePopUp::addMatchings);
    checkMatchBttn = button("checkMatchBttn", tr("Verify"),
                            tr("Verify that corresponding object types match up correctly."),
                            &RegistrationTablePopUp::checkMatchings);
    // This is the class's own close, which hides QWidget::close. It only hides the frame, so no
    // close event is sent and the window survives.
    closeBttn = button("closeBttn", tr("Close"), tr("Quit the dialogue."), &RegistrationTablePopUp::close);
    layout->addLayout(buttonsLayout);

    frame_ = new BackingFrame(frameParent, 0, contentsWidth, contentsHeight);
    // setBorder takes the outer size, hence the extras on top of the 390 x 260 contents.
    frame_->setBorder(contentsWidth + frameExtraWidth, contentsHeight + frameExtraHeight, false, -1, -1);
    QWidget::resize(contentsWidth, contentsHeight);
    setAutoFillBackground(true);
    QWidget::setParent(frame_->contentsArea());
    move(0, 0);
    frame_->setFocusProxy(frame_->contentsArea());
    // Unlike the call on this window above, this does not set a Qt parent: it gives the frame the
    // ParentFunctions side of the window. The destructor undoes it with nullParent.
    frame_->setParent(static_cast<ParentFunctions*>(this));
    frame_->show();
}

RegistrationTablePopUp::~RegistrationTablePopUp()
{
    if (!frame_)
        return;
    // The frame holds this window: take it out first, so that deleting the
    // frame does not delete it a second time.
    BackingFrame* holder = frame_;
    // Cleared before the teardown so that a call to dismiss, activate or resize arriving meanwhile
    // finds no frame and leaves it alone.
    frame_ = nullptr;
    holder->nullParent();
    holder->hide();
    QWidget::setParent(nullptr);
    delete holder;
}

// Does more than activate: it also restores the frame and brings it into the visible part of the
// workspace, so a window left minimised or out of view is found again.
void RegistrationTablePopUp::showPopUp()
{
    if (!frame_)
        return;
    frame_->activateButton();
    frame_->restoreAndShow();
    moveIntoWorkspaceView(frame_);
}

void RegistrationTablePopUp::setCaption(const QString& name)
{
    // Keeps the part after the last separator of either kind: "jobs/site\plan" becomes "plan
    // [registration]". Without a separator both searches give -1, so mid(0) keeps the whole name.
    const qsizetype cut = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    if (frame_)
        frame_->setTitle(name.mid(cut + 1) + " [registration]");
}

void RegistrationTablePopUp::setBorderColour(int colour)
{
    if (frame_)
        frame_->setBorderColour(colour);
}

void RegistrationTablePopUp::setViewpointName(const QString& text) { viewpointLineEdit->setText(text); }

QString RegistrationTablePopUp::getViewpointName() const { return viewpointLineEdit->text(); }

// Creates a list inside the given holder and appends it to the holder's layout. Lists already
// there are not removed, so a second call puts another beside the first. Returns null after the
// out-of-memory report, and callers must allow for that.
GenericListView* RegistrationTablePopUp::addList(void* owner, QFrame* holder, QHBoxLayout* layout, const char* name,
                                                 const QString& column, const QString& tip)
{
    auto* list = new (std::nothrow) GenericListView(owner, holder, registrationRole, nullptr, name);
    if (!list) {
        reportOutOfMemory();
        return nullptr;
    }
    list->setHeaderLabels({column});
    list->setToolTip(tip);
    layout->addWidget(list);
    // The window may already be on screen when a list is added, so the list is shown explicitly.
    list->show();
    return list;
}

GenericListView* RegistrationTablePopUp::addReferenceList(void* owner)
{
    return addList(owner, referenceListViewFrame, referenceListViewFrameLayout, "referenceListView",
                   tr("Reference"), tr("Objects being used for referencing. They can belong to any viewpoints."));
}

GenericListView* RegistrationTablePopUp::addUnregisteredList(void* owner)
{
    return addList(owner, unregisteredListViewFrame, unregisteredListViewFrameLayout, "unregisteredListView",
                   tr("Unregistered"), tr("The objects being registered. They must belong to the same viewpoint."));
}

// Hides the non-virtual QWidget::resize, so a call through a QWidget pointer skips the minimum.
// Asked for 300 x 400, it raises the width to 360, sets the frame to 360 x 400 plus the extras and
// then sizes the contents. A request for 500 x 400 needs no raising and leaves the frame
// untouched.
void RegistrationTablePopUp::resize(int width, int height)
{
    const int w = std::max(width, minimumContentsWidth);
    const int h = std::max(height, minimumContentsHeight);
    if ((w != width || h != height) && frame_)
        frame_->setBorder(w + frameExtraWidth, h + frameExtraHeight, true, -1, -1);
    QWidget::resize(w, h);
}

// Only the frame is hidden; the lists, the viewpoint name and the table link stay, ready for the
// next activate or showPopUp.
void RegistrationTablePopUp::dismiss()
{
    if (frame_)
        frame_->hide();
}

void RegistrationTablePopUp::activate()
{
    if (!frame_)
        return;
    frame_->activateButton();
    frame_->show();
}

void RegistrationTablePopUp::addMatchings()
{
    if (table_)
        table_->addMatchings();
}

void RegistrationTablePopUp::checkMatchings()
{
    // Only success is reported here; when verifyMatchings returns false this method adds no
    // message of its own.
    if (table_ && table_->verifyMatchings())
        showMessage(tr("All the objects match up correctly.").toUtf8().constData(), 1);
}

void RegistrationTablePopUp::close() { dismiss(); }

void RegistrationTablePopUp::registerObjects()
{
    if (table_)
        table_->registerObjects();
}

void RegistrationTablePopUp::unregisterObjects()
{
    if (table_)
        table_->unregisterObjects();
}

int createRegistrationTablePromptBox(RegistrationTableActions* table, RegistrationTablePopUp*& popUp)
{
    QPointer<RegistrationTablePopUp>& one = theOne();
    // True on the first call and again after the window has been destroyed.
    if (!one) {
        one = new (std::nothrow) RegistrationTablePopUp(getWorkspaceBackground());
        if (!one) {
            reportOutOfMemory();
            popUp = nullptr;
            return -2;
        }
    }
    // Linked before the window is shown, so the buttons already act on the new table when the user
    // can reach them. A table linked earlier is simply replaced.
    one->setTable(table);
    one->showPopUp();
    popUp = one.data();
    return 0;
}

RegistrationTablePopUp* registrationTablePopUp() { return theOne().data(); }
