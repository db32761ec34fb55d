// What a hooked plan does with the mouse: a click turns the model window's
// view towards the clicked point, a double click or a drag moves its eye
// there, and a right press lists the pictures and scan sites under the
// cursor, with which scans are loaded, unloaded and shown. The plan also
// keeps its view in the model window's workspace entry.

#include "DXFHooked.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/dialogs/PlanPlacementPopUps.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/view3d/ModelWindow.h"

#include <QAction>
#include <QMenu>

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

namespace {

// Heading of the latest turn made from a plan, in degrees. It sits at file scope, so the plans
// share it: redirectView writes values from -180 to 180, and attachStandalonePicture offers it as
// the direction of a new picture.
float lastHeading = 0.0f;
DXFStandalonePictureHooks standaloneHooks;

// The attach dialog's view of the proposal: it keeps what the user entered.
class ProposedPicture : public PicturePlacementTarget {
public:
    PicturePlacementValues values;
    // Turns true when the dialog hands values back. attachStandalonePicture asks for this as well
    // as for a return value of 0, so a prompt that ends without delivering values attaches
    // nothing.
    bool taken = false;
    PicturePlacementValues placementValues() const override { return values; }
    void takePlacementValues(const PicturePlacementValues& v) override
    {
        values = v;
        taken = true;
    }
};

double scanSiteSize()
{
    const GlobalVariables* options = currentOptions();
    return options != nullptr ? options->SizeOfScanSitesInPlan : 2.0;
}

// The text after the last "\" or "/".
const char* baseOf(const char* name)
{
    // The result points into name and lasts no longer than name does. A name without a separator
    // comes back whole; one that ends in a separator gives an empty text.
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            base = p + 1;
    return base;
}

// The scan sites fetched afresh from the model window (the menu and its
// answer use their own copy, never the drawing's arrays).
struct FetchedSites {
    // The texts belong to the frame, not to this struct: DXFHookedMultiWid keeps them in siteNames
    // and clears that list at its next getScanSites, which leaves these pointers dangling.
    std::vector<const char*> names;
    std::vector<Vector> at;
    std::vector<unsigned char> loaded, current, shown;
    int count = 0;
    FetchedSites(DXFHookedFrame* frame, const DXFHookedData* data)
    {
        if (frame == nullptr || data == nullptr)
            return;
        float lower = 0, upper = 0;
        data->getScanSitesLimits(lower, upper);
        count = frame->countScanSites(lower, upper);
        if (count <= 0) {
            count = 0;
            return;
        }
        // The arrays must have their full size before the call, as the frame writes through bare
        // pointers. It may deliver fewer sites than it counted; the entries left over then stay
        // null, which is why readers test the name.
        names.assign(static_cast<size_t>(count), nullptr);
        at.assign(static_cast<size_t>(count), Vector());
        loaded.assign(static_cast<size_t>(count), 0);
        current.assign(static_cast<size_t>(count), 0);
        shown.assign(static_cast<size_t>(count), 0);
        frame->getScanSites(lower, upper, count, names.data(), at.data(), loaded.data(), current.data(),
                            shown.data());
    }
};

}  // namespace

float DXFHooked::getLastHeading() { return lastHeading; }
void DXFHooked::setLastHeading(float degrees) { lastHeading = degrees; }

void DXFHooked::activateOwner()
{
    if (parentFrame != nullptr)
        parentFrame->activateModelWindow();
}

// Turns the view within the horizontal plane, as the direction's z is 0, and notes the heading
// counted from the x axis towards y. A click straight along y (dx 0, dy 1) gives 90 degrees, the
// opposite one -90.
void DXFHooked::redirectView(float dx, float dy)
{
    if (parentFrame == nullptr)
        return;
    parentFrame->lookTowards(Vector(dx, dy, 0.0));
    parentFrame->redrawModelWindow();
    lastHeading = static_cast<float>(std::atan2(dy, dx) * 57.29577951308232);
}

// Moves the eye to the plan point under the cursor but keeps its height: z is saved before
// planToModel works on the vector and put back afterwards.
void DXFHooked::repositionView(int x, int y, int width, int height)
{
    if (parentFrame == nullptr)
        return;
    Vector eye = parentFrame->modelEyePosition();
    const double height0 = eye.z;
    planToModel(x, y, width, height, eye);
    eye.z = height0;
    parentFrame->setEyePosition(eye);
    // Has to follow setEyePosition, because storing reads the eye back from the frame and would
    // otherwise save the old place.
    storeViewSettings();
    parentFrame->redrawModelWindow();
}

void DXFHooked::storeViewSettings() { storeViewSettingsResult(); }

// Saves the eye position and the plan's zoom together, as the four values of storeFloorSettings.
// Without a frame or a drawing nothing is stored and the result is false.
bool DXFHooked::storeViewSettingsResult()
{
    const DXFDrawing* d = getDrawing();
    if (parentFrame == nullptr || d == nullptr)
        return false;
    const Vector eye = parentFrame->modelEyePosition();
    return parentFrame->storeFloorSettings(static_cast<float>(eye.x), static_cast<float>(eye.y),
                                           static_cast<float>(eye.z), d->getViewScale());
}

void DXFHooked::restoreView(const FloatVector& eye, float zoom)
{
    if (parentFrame != nullptr)
        parentFrame->setEyePosition(Vector(eye.x, eye.y, eye.z));
    if (DXFDrawing* d = getDrawing())
        d->setViewScale(zoom);
}

// Centres the eye on the given rectangle and picks the zoom that fits its width; the height of the
// rectangle does not affect the zoom. The two z values are ignored and the eye keeps its own z.
void DXFHooked::setViewExtents(float minX, float minY, float, float maxX, float maxY, float)
{
    DXFDrawing* d = getDrawing();
    if (parentFrame != nullptr) {
        Vector eye = parentFrame->modelEyePosition();
        eye.x = (minX + maxX) * 0.5;
        eye.y = (minY + maxY) * 0.5 - 0.01;
        parentFrame->setEyePosition(eye);
    }
    // The zoom is the floor plan scale times model units per pixel: with a floor plan scale of 1,
    // a rectangle 50 units wide in a viewer of 500 pixels gives a view scale of 0.1.
    const int w = viewer != nullptr ? viewer->width() : 0;
    // A view without width keeps its zoom: the scale would not be finite.
    if (d != nullptr && w > 0)
        d->setViewScale(d->getFloorPlanScale() * (maxX - minX) / static_cast<float>(w));
}

// ---------------------------------------------------------------- the menu

bool DXFHooked::populateMenu(int x, int y, int width, int height)
{
    // menuTexts and menuMap run in step: the text at position i has its picture number or site
    // index in menuMap[i]. An empty text becomes a separator but still takes a position, so
    // menuSelect must be given positions that count separators.
    menuTexts.clear();
    if (!showPictures && !showScanSites)
        return false;
    if (viewer != nullptr && viewer->isIsometric()) {
        // The isometric menu lists no pictures, and -1 makes menuSelect treat position 0 onwards
        // as scan entries.
        lastPictureEntry = -1;
        const bool any = populateMenuScansIsometric(x, y);
        if (any && viewer->getPopupMenu() != nullptr)
            for (const std::string& text : menuTexts)
                text.empty() ? (void)viewer->getPopupMenu()->addSeparator()
                             : (void)viewer->getPopupMenu()->addAction(QString::fromLocal8Bit(text.c_str()));
        return any;
    }
    Vector p = getEyePosition();
    planToModel(x, y, width, height, p);
    for (std::uint16_t& m : menuMap)
        m = 0;
    int counter = 0;
    if (showPictures)
        populateMenuPictures(p, counter);
    // Marks where pictures end and scan blocks begin, so it must be set between the two fill
    // steps. Three pictures give 2, none gives -1.
    lastPictureEntry = counter - 1;
    if (showScanSites)
        populateMenuScans(p, counter);
    if (viewer != nullptr && viewer->getPopupMenu() != nullptr)
        for (const std::string& text : menuTexts)
            text.empty() ? (void)viewer->getPopupMenu()->addSeparator()
                         : (void)viewer->getPopupMenu()->addAction(QString::fromLocal8Bit(text.c_str()));
    return counter != 0;
}

void DXFHooked::populateMenuPictures(const Vector& at, int& counter)
{
    const DXFDrawing* d = getDrawing();
    if (!showPictures || hookedData == nullptr || d == nullptr)
        return;
    // Half the side of the square around the cursor in which a picture counts as hit: 20 pixels
    // turned into model units. At a view scale of 0.1 and a floor plan scale of 1 that is 2 units.
    const double t = 20.0 * d->getViewScale() / d->getFloorPlanScale();
    const Node<DXFPictureData>* n = hookedData->getPictures().head;
    // number is the picture's place in the list, counted from 1, and goes into the menu map.
    // Skipped pictures are counted too, so menuSelect can find the entry by walking the same list.
    for (int number = 1; number <= hookedData->pictureCount() && n != nullptr; ++number, n = n->nextNode()) {
        // The menu holds at most as many entries as its map.
        if (counter >= menuMapSize) {
            runLog << "DXFHooked::populateMenuPictures ==> menu full at " << menuMapSize << " entries" << std::endl;
            return;
        }
        const DXFPictureData* picture = n->element;
        const FloatVector p = picture->getPosition();
        if (!(std::fabs(p.x - at.x) < t && std::fabs(p.y - at.y) < t))
            continue;
        // The picture's own direction is relative to that of the plan data. One turn is added or
        // taken off for the text: 350 + 30 shows as 20, and -10 as 350.
        double direction = picture->getDirection() + hookedData->getDirection();
        if (direction > 360.0)
            direction -= 360.0;
        if (direction < 0.0)
            direction += 360.0;
        char text[320];
        std::snprintf(text, sizeof(text), "%s [%.0f degs]", baseOf(picture->getFileName()), direction);
        menuTexts.emplace_back(text);
        menuMap[counter] = static_cast<std::uint16_t>(number);
        ++counter;
    }
}

// Appends six entries that all map to the same site: name, separator, load or unload, 2D view,
// bubble view, separator. menuSelect recovers the action from the position modulo 6, so number and
// order must change in both places together. The caller ensures six free slots in menuMap.
void DXFHooked::addScanBlock(int index, const char* name, bool loaded, int& counter)
{
    const char* texts[6] = {baseOf(name), "", loaded ? "Unload" : "Load",
                            loaded ? "View 2D" : "Load and View 2D", loaded ? "View Bubble" : "Load and View Bubble",
                            ""};
    for (const char* text : texts) {
        menuTexts.emplace_back(text);
        menuMap[counter] = static_cast<std::uint16_t>(index);
        ++counter;
    }
}

void DXFHooked::populateMenuScans(const Vector& at, int& counter)
{
    const DXFDrawing* d = getDrawing();
    if (!showScanSites || d == nullptr)
        return;
    const FetchedSites sites(parentFrame, hookedData);
    const double r = d->getViewScale() / d->getFloorPlanScale();
    const double size = scanSiteSize();
    // Catch radius in model units. It is the site size when zoomed in and grows with the scale
    // beyond a ratio of 0.2, where both formulas agree (5 * 0.2 = 1). With size 2 and ratio 0.5 it
    // is 5.
    const double radius = r > 0.2 ? 5.0 * r * size : size;
    double best = 1e9;
    // Holds sites at exactly the same distance from the cursor, such as several at one position;
    // they get a block each.
    std::vector<int> chosen;
    for (int i = 0; i < sites.count; ++i) {
        const Vector& s = sites.at[static_cast<size_t>(i)];
        const double distance = std::hypot(s.x - at.x, s.y - at.y);
        if (!(distance < radius))
            continue;
        if (distance == best) {
            chosen.push_back(i);
        } else if (distance < best && chosen.size() < 10) {
            chosen.assign(1, i);
            best = distance;
        }
    }
    for (int i : chosen) {
        // A block is whole or not at all: the map holds 100 entries.
        if (counter + 6 > menuMapSize) {
            runLog << "DXFHooked::populateMenuScans ==> menu full at " << counter << " entries" << std::endl;
            return;
        }
        const char* name = sites.names[static_cast<size_t>(i)];
        addScanBlock(i, name != nullptr ? name : "", sites.loaded[static_cast<size_t>(i)] != 0, counter);
    }
}

// Finds the site by projecting the sites to window coordinates and comparing there, instead of
// taking the cursor back into the model. It offers one site, the nearest within the tolerance; on
// a tie the earlier one stays.
bool DXFHooked::populateMenuScansIsometric(int x, int y)
{
    const DXFDrawing* d = getDrawing();
    if (d == nullptr || d->isometricMatrix == nullptr || viewer == nullptr)
        return false;
    const FloatVector lo = d->getWindowMinEdgeCorner(), hi = d->getWindowMaxEdgeCorner();
    // The orthographic box of the view, as the drawing sets it up.
    GLdouble projection[16] = {0};
    // The matrix is column by column, as OpenGL expects, with the shift in elements 12 to 14. For
    // l = 0 and r = 200, element 0 is 0.01 and element 12 is -1, so x = 50 maps to -0.5, a quarter
    // of the way across.
    const double l = lo.x, r = hi.x, b = lo.y, t = hi.y, n = -1000000.0, f = 1000000.0;
    projection[0] = 2.0 / (r - l);
    projection[5] = 2.0 / (t - b);
    projection[10] = -2.0 / (f - n);
    projection[12] = -(r + l) / (r - l);
    projection[13] = -(t + b) / (t - b);
    projection[14] = -(f + n) / (f - n);
    projection[15] = 1.0;
    const GLint viewport[4] = {0, 0, viewer->width(), viewer->height()};
    // The site size turned from model units into pixels, the inverse of the ratio used in
    // populateMenuPictures: size 2 at a view scale of 0.1 and a floor plan scale of 1 gives 20
    // pixels.
    const double tolerance = scanSiteSize() * d->getFloorPlanScale() / d->getViewScale();
    int choice = -1;
    double nearest = 0.0;
    for (int i = 0; i < scanSiteCount; ++i) {
        const Vector& s = scanSitePositions[i];
        const FloatVector p = modelToPlan(static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.z));
        GLdouble wx = 0, wy = 0, wz = 0;
        if (gluProject(p.x, p.y, p.z, d->isometricMatrix, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
            continue;
        const double distance = std::hypot(wx - x, wy - y);
        if (distance < tolerance && (choice < 0 || distance < nearest)) {
            choice = i;
            nearest = distance;
        }
    }
    if (choice < 0)
        return false;
    int counter = 0;
    addScanBlock(choice, scanSiteNames[choice] != nullptr ? scanSiteNames[choice] : "", scanSiteLoaded[choice] != 0,
                 counter);
    return true;
}

void DXFHooked::menuSelect(int index)
{
    if (index < 0 || index >= menuMapSize || parentFrame == nullptr)
        return;
    const int m = menuMap[index];
    if (index > lastPictureEntry) {
        const FetchedSites sites(parentFrame, hookedData);
        // The model changed since the menu was made: the entry does nothing.
        if (m < 0 || m >= sites.count || sites.names[static_cast<size_t>(m)] == nullptr)
            return;
        // Copied because the frame's text goes away with its next getScanSites, which the calls
        // below could bring about, for instance through a redraw.
        const std::string name = sites.names[static_cast<size_t>(m)];
        // The first entry of a block gives 1, the last gives 0. With lastPictureEntry 2 a block
        // starts at position 3, and its load entry at position 5 gives 3; in the next block
        // position 11 gives 9 % 6 = 3 again. The name and the separators fall to default.
        switch ((index - lastPictureEntry) % 6) {
        case 3:
            // Decided by the state fetched now, not by the text in the menu, so a site loaded in
            // the meantime is unloaded.
            if (sites.loaded[static_cast<size_t>(m)] != 0)
                parentFrame->unloadScansOfNode(name.c_str());
            else
                parentFrame->loadScansOfNode(name.c_str());
            break;
        case 4:
            parentFrame->showScansOfNode(name.c_str(), 0);
            break;
        case 5:
            parentFrame->showScansOfNode(name.c_str(), 1);
            break;
        default:
            break;
        }
        return;
    }
    if (hookedData == nullptr)
        return;
    const Node<DXFPictureData>* n = hookedData->getPictures().head;
    // Takes m - 1 steps from the head, as picture numbers count from 1. A map value of 0 stands
    // for no picture and is turned away below.
    for (int number = 1; n != nullptr && number < m; ++number)
        n = n->nextNode();
    if (n == nullptr || m < 1)
        return;
    const std::string caption = std::string(baseOf(n->element->getFileName())) + " [model " +
                                baseOf(parentFrame->modelName().c_str()) + "]";
    n->element->popUp(caption.c_str(), parentFrame->getBorderColour());
}

// ---------------------------------------------------------------- stand-alone pictures

DXFStandalonePictureHooks setDXFStandalonePictureHooks(const DXFStandalonePictureHooks& hooks)
{
    // The former hooks are returned so that a caller can put them back later.
    const DXFStandalonePictureHooks previous = standaloneHooks;
    standaloneHooks = hooks;
    return previous;
}

int DXFHooked::attachStandalonePicture()
{
    // With no hooks set this gives null and ends in the same message as having no active picture.
    Picture* window = standaloneHooks.activePicture != nullptr ? standaloneHooks.activePicture() : nullptr;
    if (window == nullptr) {
        showMessage("No active Picture! First select a stand-alone Picture.", 0);
        return 1;
    }
    if (standaloneHooks.showsPlanPicture != nullptr && standaloneHooks.showsPlanPicture(window)) {
        showMessage("This Picture is already attached to a Plan!", 0);
        return 2;
    }
    const std::string fileName = standaloneHooks.fileName != nullptr ? standaloneHooks.fileName(window) : "";
    if (hookedData == nullptr || hookedData->findPictureByName(fileName.c_str()) != nullptr) {
        showMessage("A Picture with this name is already attached to the Plan!", 0);
        return 6;
    }
    // Result codes: 0 attached, 1 no active picture, 2 already on a plan, 3 adding failed, 4 out
    // of memory, 5 prompt not completed, 6 name taken or no plan data. The checks that need no
    // input come before the prompt.
    ProposedPicture proposal;
    proposal.values.name = baseOf(fileName.c_str());
    const Vector eye = getEyePosition();
    proposal.values.posX = static_cast<float>(eye.x);
    proposal.values.posY = static_cast<float>(eye.y);
    // The heading of the last turn made from a plan, brought into range once.
    if (lastHeading > 360.0f)
        lastHeading -= 360.0f;
    else if (lastHeading < 0.0f)
        lastHeading += 360.0f;
    proposal.values.direction = lastHeading;
    if (attachPicturePromptBox(&proposal) != 0 || !proposal.taken)
        return 5;
    auto* picture = new (std::nothrow) DXFPictureData;
    if (picture == nullptr) {
        reportOutOfMemory();
        return 4;
    }
    picture->setFilename(fileName.c_str());
    picture->setPosition(FloatVector(proposal.values.posX, proposal.values.posY, 0.0f));
    picture->setDirection(proposal.values.direction);
    picture->setStandalone(true);
    ATTRIB_GIFIMAGE* attribute = nullptr;
    // Once this succeeds the plan data holds the picture; until then it belongs to this method,
    // which deletes it on failure. The window is linked afterwards, so a failed attempt leaves it
    // untouched.
    if (hookedData->addPictureData(picture, planEntity, attribute) != 0) {
        showMessage("Error attaching Picture!", 0);
        delete picture;
        return 3;
    }
    if (parentFrame != nullptr)
        parentFrame->checkPhotosToggle();
    if (standaloneHooks.link != nullptr)
        standaloneHooks.link(window, picture);
    picture->setViewer(window);
    return 0;
}

int attachPictureToActivePlan(std::string& modelName)
{
    DXFHooked* plan = getActiveModelPlan(modelName);
    if (plan == nullptr) {
        showMessage("No active Plan! First select a Model with attached Plan(s).", 0);
        return 1;
    }
    return plan->attachStandalonePicture();
}
