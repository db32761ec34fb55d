/*
 * Builds the tool row and plan area beside a model window and keeps three things in step: the
 * window's list of plans, the combo box items and the plan on view. Adding, removing or choosing a
 * plan ends in changePlan, which shows one viewer, makes it the active plan and sets the check
 * boxes from it. A box that changes passes its state to the listed plans, redraws the active one
 * and stores the settings in the window. In the other direction, the plans reach the model window
 * through the forwarding methods at the end, most of which fall back to a neutral answer when
 * there is no window. Scan sites are fetched in two calls, first the count and then the data.
 */
#include "DXFHookedMultiWid.h"

#include "modeller/view3d/ThreeDrawClass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The file name after its last "/" or "\".
std::string baseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

// The button's 15 x 15 picture: a dark frame, a light window, a blue title bar.
QPixmap minMaxPicture()
{
    QPixmap picture(15, 15);
    picture.fill(QColor(0, 0, 0));
    QPainter p(&picture);
    p.fillRect(1, 1, 13, 13, QColor(255, 255, 255));
    p.fillRect(1, 1, 13, 3, QColor(0, 0, 128));
    return picture;
}

// The box belongs to parent, which deletes it along with its other children.
QCheckBox* toggleBox(QWidget* parent, const char* name, const char* tip)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedSize(20, 20);
    box->setToolTip(QString::fromLatin1(tip));
    return box;
}

QLabel* toggleLabel(QWidget* parent, const char* name, const char* text, const char* tip)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(QString::fromLatin1(tip));
    return label;
}

}  // namespace

DXFHookedMultiWid::DXFHookedMultiWid(threeDrawMulti_c* w, QWidget* parent, const char*)
    : QFrame(parent), window(w)
{
    setObjectName(QStringLiteral("DXFHookedMultiWid"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("DXFHookedMultiWidLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setObjectName(QStringLiteral("toolbarLayout"));
    toolbar->setSpacing(6);
    planComboBox = new QComboBox(this);
    planComboBox->setObjectName(QStringLiteral("planComboBox"));
    planComboBox->setEditable(false);
    planComboBox->setMinimumSize(150, 20);
    planComboBox->setMaximumHeight(20);
    planComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    planComboBox->setToolTip(QStringLiteral("Change the Plan currently on view."));
    toolbar->addWidget(planComboBox);
    planCoordsTextLabel = new QLabel(this);
    planCoordsTextLabel->setObjectName(QStringLiteral("planCoordsTextLabel"));
    planCoordsTextLabel->setMaximumHeight(20);
    planCoordsTextLabel->setToolTip(QStringLiteral("Position of the cursor within the Plan (DXF file units)."));
    toolbar->addWidget(planCoordsTextLabel);
    toolbar->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    const char* photosTip = "Enable toggle to show photo positions within the Plan.";
    const char* scansTip = "Enable toggle to show scan site positions within the Plan.";
    const char* namesTip = "Enable toggle to show scan site names within the Plan.";
    // box and label are references to the member pointers, so each call creates one row and also
    // sets the members that the connections and changePlan use later.
    auto addToggle = [&](const char* rowName, QCheckBox*& box, const char* boxName, QLabel*& label,
                         const char* labelName, const char* text, const char* tip) {
        auto* row = new QHBoxLayout;
        row->setObjectName(QString::fromLatin1(rowName));
        row->setSpacing(2);
        box = toggleBox(this, boxName, tip);
        label = toggleLabel(this, labelName, text, tip);
        row->addWidget(box);
        row->addWidget(label);
        toolbar->addLayout(row);
    };
    addToggle("photosLayout", photosCheckBox, "photosCheckBox", photosLabel, "photosLabel", "Photos", photosTip);
    addToggle("scansLayout", scanSitesCheckBox, "scanSitesCheckBox", scanSitesLabel, "scanSitesLabel", "Scans",
              scansTip);
    addToggle("scanNamesLayout", scanNamesCheckBox, "scanNamesCheckBox", scanNamesLabel, "scanNamesLabel", "Names",
              namesTip);
    minMaxButton = new QPushButton(this);
    minMaxButton->setObjectName(QStringLiteral("minMaxButton"));
    minMaxButton->setFixedSize(20, 20);
    minMaxButton->setIcon(QIcon(minMaxPicture()));
    minMaxButton->setIconSize(QSize(15, 15));
    toolbar->addWidget(minMaxButton);
    layout->addLayout(toolbar);

    planFrame = new QFrame(this);
    planFrame->setObjectName(QStringLiteral("planFrame"));
    planFrame->setFrameShape(QFrame::StyledPanel);
    planFrame->setFrameShadow(QFrame::Raised);
    planFrame->setAutoFillBackground(true);
    QPalette background = planFrame->palette();
    background.setColor(QPalette::Window, QColor(1, 0, 0));
    planFrame->setPalette(background);
    planFrame->setMinimumSize(0, 0);
    layout->addWidget(planFrame, 1);

    // activated reports choices by the user, not setCurrentIndex, so addDXF and removeDXF call
    // changePlan themselves. toggled, in contrast, also fires when setChecked changes a box, and
    // changePlan and checkPhotosToggle rely on that.
    connect(planComboBox, &QComboBox::activated, this, [this](int index) { changePlan(index); });
    connect(scanSitesCheckBox, &QCheckBox::toggled, this, [this](bool on) { toggleScanSites(on); });
    connect(scanNamesCheckBox, &QCheckBox::toggled, this, [this](bool on) { toggleScanNames(on); });
    connect(photosCheckBox, &QCheckBox::toggled, this, [this](bool on) { togglePhotos(on); });
    connect(minMaxButton, &QPushButton::clicked, this, [this]() { minMaxPlan(); });
    setTabOrder(planComboBox, photosCheckBox);
    setTabOrder(photosCheckBox, scanSitesCheckBox);
    setTabOrder(scanSitesCheckBox, scanNamesCheckBox);
    setTabOrder(scanNamesCheckBox, minMaxButton);

    // The frame starts collapsed, since it has no plans yet; the first addDXF opens it. The flag
    // and the window's pane must agree, because minMaxPlan just flips the flag and passes it on.
    minimised = true;
    if (window != nullptr)
        window->collapsePlanPane(true);
}

DXFHookedMultiWid::~DXFHookedMultiWid() = default;

QSize DXFHookedMultiWid::planAreaSize() const
{
    // Computed from the frame's own height, less the combo box: 300 high with a box of 20 leaves
    // 280. A collapsed frame can be lower than the box, in which case the height is 0 rather than
    // negative.
    const int h = height() - planComboBox->height();
    return QSize(width(), h > 0 ? h : 0);
}

void DXFHookedMultiWid::sizePlans()
{
    if (window == nullptr)
        return;
    const QSize area = planAreaSize();
    // Hidden plans are resized as well, so changePlan can show one without sizing it first.
    for (DXFHooked* plan : window->getHookedPlans())
        plan->resize(area.width(), area.height());
}

void DXFHookedMultiWid::minMaxPlan()
{
    minimised = !minimised;
    if (window != nullptr)
        window->collapsePlanPane(minimised);
}

// Expects plan to be the last in the window's list already, because the new last item's position
// is used as index into that list.
void DXFHookedMultiWid::addDXF(DXFHooked* plan, const char* fileName)
{
    // The pane is opened before the area is measured, so that the size is not taken from a
    // collapsed frame.
    if (minimised)
        minMaxPlan();
    if (plan != nullptr) {
        const QSize area = planAreaSize();
        plan->resize(area.width(), area.height());
    }
    const char* name = fileName != nullptr ? fileName : "";
    if (name[0] != '\0') {
        // The placeholder gives way to the first real plan: with "Empty Plan" alone in the box,
        // adding "plans/ground.dxf" leaves the single item "ground.dxf" at position 0. The
        // window's list must have dropped its placeholder plan too, or the positions would no
        // longer match.
        if (planComboBox->count() > 0 && planComboBox->itemText(0) == QLatin1String("Empty Plan"))
            planComboBox->removeItem(0);
        planComboBox->addItem(QString::fromLocal8Bit(baseName(name).c_str()));
    } else {
        planComboBox->addItem(QStringLiteral("Empty Plan"));
    }
    planComboBox->setCurrentIndex(planComboBox->count() - 1);
    changePlan(planComboBox->count() - 1);
}

// Expects the plan to have left the window's list, so that items and list match again once the
// item is gone. The last remaining plan comes on view; if none remains, count() - 1 is -1 and
// changePlan clears the boxes, after which the frame is collapsed.
void DXFHookedMultiWid::removeDXF(DXFHooked*, int index)
{
    planComboBox->setCurrentIndex(index);
    if (planComboBox->currentIndex() >= 0)
        planComboBox->removeItem(planComboBox->currentIndex());
    planComboBox->setCurrentIndex(planComboBox->count() - 1);
    changePlan(planComboBox->count() - 1);
    if (!minimised && window != nullptr && window->getPlanCount() == 0)
        minMaxPlan();
}

void DXFHookedMultiWid::changePlan(int index)
{
    if (window == nullptr)
        return;
    // No plan on view: the window's active index counts from 1, and 0 stands for none. It is set
    // before the boxes are cleared, as their slots ask the window for its active plan.
    if (index < 0) {
        window->setActivePlanIndex(0);
        scanSitesCheckBox->setChecked(false);
        scanNamesCheckBox->setChecked(false);
        photosCheckBox->setChecked(false);
        return;
    }
    const std::vector<DXFHooked*>& plans = window->getHookedPlans();
    if (index >= static_cast<int>(plans.size()))
        return;
    for (DXFHooked* plan : plans)
        plan->hide();
    DXFHooked* shown = plans[static_cast<size_t>(index)];
    shown->show();
    // Must come before the boxes are set: their slots redraw and store settings for the active
    // plan, which would otherwise still be the previous one. Item 0 becomes active index 1.
    window->setActivePlanIndex(index + 1);
    // Boxes whose state changes give it to every plan through their slots.
    const bool sites = shown->getShowScanSites(), names = shown->getShowNames(), pictures = shown->getShowPictures();
    // The three states were read beforehand because the slots triggered here write to the plans,
    // including the one on view.
    scanSitesCheckBox->setChecked(sites);
    scanNamesCheckBox->setChecked(names);
    photosCheckBox->setChecked(pictures);
    // Stores the settings even when no box changed its state, in which case no slot ran to do so.
    window->storePlanDisplaySettings(shown->getShowScanSites(), shown->getShowNames(), shown->getShowPictures());
}

void DXFHookedMultiWid::toggleScanSites(bool on)
{
    if (window != nullptr) {
        for (DXFHooked* plan : window->getHookedPlans())
            plan->setShowScanSites(on);
        if (DXFHooked* current = window->getActivePlan()) {
            current->requestRedraw();
            window->storePlanDisplaySettings(current->getShowScanSites(), current->getShowNames(),
                                             current->getShowPictures());
        }
    }
    // Names can be switched only while sites are shown. The names box keeps its check mark while
    // disabled, so the choice returns with the sites.
    scanNamesCheckBox->setEnabled(on);
}

void DXFHookedMultiWid::toggleScanNames(bool on)
{
    if (window == nullptr)
        return;
    for (DXFHooked* plan : window->getHookedPlans())
        plan->setShowNames(on);
    if (DXFHooked* current = window->getActivePlan()) {
        current->requestRedraw();
        window->storePlanDisplaySettings(current->getShowScanSites(), current->getShowNames(),
                                         current->getShowPictures());
    }
}

void DXFHookedMultiWid::togglePhotos(bool on)
{
    if (window == nullptr)
        return;
    for (DXFHooked* plan : window->getHookedPlans())
        plan->setShowPictures(on);
    if (DXFHooked* current = window->getActivePlan()) {
        current->requestRedraw();
        window->storePlanDisplaySettings(current->getShowScanSites(), current->getShowNames(),
                                         current->getShowPictures());
    }
}

void DXFHookedMultiWid::resizeEvent(QResizeEvent* event)
{
    // The layout places the tool row and the plan area; the viewers, which
    // are no layout's children, follow the area.
    QFrame::resizeEvent(event);
    // Without plans there is nothing to size; a plan added later gets its size in addDXF.
    if (window != nullptr && window->getPlanCount() > 0)
        sizePlans();
}

DXFHooked* DXFHookedMultiWid::findDxfHooked(const char* fileName)
{
    if (window == nullptr || fileName == nullptr)
        return nullptr;
    // Folders play no part: asking for "new/ground.dxf" finds a plan whose base name is
    // "ground.dxf", wherever it was read from. The first match in list order wins.
    const std::string wanted = baseName(fileName);
    for (DXFHooked* plan : window->getHookedPlans()) {
        const char* base = plan->getPlanFileBaseName();
        // A plan without a drawing has no name.
        if (base != nullptr && base[0] != '\0' && wanted == base)
            return plan;
    }
    return nullptr;
}

void DXFHookedMultiWid::activateModelWindow()
{
    if (window != nullptr)
        window->activateOnClick();
}

QWidget* DXFHookedMultiWid::planWidgetParent() { return planFrame; }

Vector DXFHookedMultiWid::modelEyePosition() { return window != nullptr ? window->getEyePosition() : Vector(); }

Vector DXFHookedMultiWid::modelViewDirection()
{
    // Without a window the answer is a unit vector along x, so callers get a direction of non-zero
    // length.
    return window != nullptr ? window->getViewDirection() : Vector(1.0, 0.0, 0.0);
}

void DXFHookedMultiWid::makeModelContextCurrent()
{
    if (window != nullptr && window->getOglClass() != nullptr)
        window->makeCurrent();
}

int DXFHookedMultiWid::countScanSites(float lower, float upper)
{
    return window != nullptr ? threeDrawClass_c::countScanSites(window, lower, upper) : 0;
}

void DXFHookedMultiWid::getScanSites(float lower, float upper, int count, const char** names, Vector* at,
                                     unsigned char* loaded, unsigned char* current, unsigned char* shown)
{
    if (window == nullptr)
        return;
    std::vector<threeDrawClass_c::ScanSite> sites;
    threeDrawClass_c::getScanSites(window, sites, lower, upper);
    // The names are kept in a member because the caller receives bare pointers to them. They stay
    // valid until the next call, which clears the list.
    siteNames.clear();
    siteNames.reserve(sites.size());
    for (const threeDrawClass_c::ScanSite& s : sites)
        siteNames.push_back(s.name);
    // Never writes past the caller's arrays, even if sites were added since they were counted. If
    // there are fewer, say 3 for a count of 5, entries 3 and 4 keep what the caller put there.
    const int n = std::min(count, static_cast<int>(sites.size()));
    for (int i = 0; i < n; ++i) {
        const threeDrawClass_c::ScanSite& s = sites[static_cast<size_t>(i)];
        // Taken after siteNames is complete: a short text can live inside its string object, so a
        // growing list could move it and invalidate the pointer.
        names[i] = siteNames[static_cast<size_t>(i)].c_str();
        at[i] = s.position;
        loaded[i] = s.loaded ? 1 : 0;
        current[i] = s.current ? 1 : 0;
        shown[i] = s.nodeFlags;
    }
}

void DXFHookedMultiWid::setEyePosition(const Vector& p)
{
    if (window != nullptr)
        window->setEyePosition(p.x, p.y, p.z);
}

void DXFHookedMultiWid::lookTowards(const Vector& v)
{
    // The second vector is the up direction, so the view stays upright with z pointing up.
    if (window != nullptr)
        window->setViewpoint(v, Vector(0.0, 0.0, 1.0));
}

void DXFHookedMultiWid::redrawModelWindow()
{
    if (window == nullptr)
        return;
    // The model's context has to be current before painting, as a plan's viewer may have made its
    // own current.
    makeModelContextCurrent();
    window->paint();
}

bool DXFHookedMultiWid::storeFloorSettings(float a, float b, float c, float d)
{
    return window != nullptr && window->storePlanView(a, b, c, d);
}

std::string DXFHookedMultiWid::modelName() { return window != nullptr ? window->getModelName() : std::string(); }

int DXFHookedMultiWid::getBorderColour() { return window != nullptr ? window->getBorderColour() : 0; }

// If the box was clear, this runs togglePhotos and turns pictures on in the listed plans. If it
// was already checked, no signal is sent and nothing is redrawn from here.
void DXFHookedMultiWid::checkPhotosToggle() { photosCheckBox->setChecked(true); }

void DXFHookedMultiWid::loadScansOfNode(const char* name) { threeDrawClass_c::loadScansOfNode(window, name); }

void DXFHookedMultiWid::unloadScansOfNode(const char* name) { threeDrawClass_c::unloadScansOfNode(window, name); }

void DXFHookedMultiWid::showScansOfNode(const char* name, int) { threeDrawClass_c::showScansOfNode(window, name); }
