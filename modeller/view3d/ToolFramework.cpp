// Prompts, waits, picks and cancels of the interactive modelling tools.
#include "ToolFramework.h"

#include "core/Seam.h"
#include "ActiveThreeDrawWindow.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

bool leftClick = false;
bool middleClick = false;
bool rightClick = false;
bool lastPickMissed = false;
bool middleSnap = false;
bool objectPassRunning = false;

namespace {

CandidatePixelPicker installedPixelPicker = nullptr;
ScreenPointPicker installedScreenPicker = nullptr;

constexpr int coneType = 3;
constexpr int meshType = 25;
constexpr int catalogueType = 27;

int buttonKind(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return clickKind::left;
    case Qt::RightButton: return clickKind::right;
    case Qt::MiddleButton: return clickKind::middle;
    default: return 0;
    }
}

void setClickFlags(int kind)
{
    leftClick = kind == clickKind::left;
    middleClick = kind == clickKind::middle;
    rightClick = kind == clickKind::right;
    middleSnap = kind == clickKind::middle;
}

// The point of the object's axis (or its centre) that a middle click snaps
// to: an object without one answers false and leaves the point.
bool snapPointOf(ThreeDEntity* object, Vector& point)
{
    auto* global = dynamic_cast<Global3DEntity*>(object);
    if (global == nullptr)
        return false;
    // Objects that have no snap point clear the flag; those that have one leave it.
    bool found = true;
    Vector snapped;
    global->getNearestPoint(snapped, point, found);
    if (!found)
        return false;
    point = snapped;
    return true;
}

double distance(const Vector& a, const Vector& b) { return std::sqrt((a - b) * (a - b)); }

bool isTieInCone(const ThreeDEntity* object)
{
    const char* name = object->getName();
    return object->getType() == coneType && name != nullptr && std::strstr(name, "Tie-In") != nullptr;
}

}  // namespace

CandidatePixelPicker setCandidatePixelPicker(CandidatePixelPicker picker)
{
    CandidatePixelPicker previous = installedPixelPicker;
    installedPixelPicker = picker;
    return previous;
}
CandidatePixelPicker candidatePixelPicker() { return installedPixelPicker; }

ScreenPointPicker setScreenPointPicker(ScreenPointPicker picker)
{
    ScreenPointPicker previous = installedScreenPicker;
    installedScreenPicker = picker;
    return previous;
}
ScreenPointPicker screenPointPicker() { return installedScreenPicker; }

void ringToolBell()
{
    std::fputc('\a', stdout);
    std::fflush(stdout);
}

// ---------------------------------------------------------------- the wait

// Watches the GL view while a wait runs: a press records the button and the
// position, a release or Escape ends the wait. The release is kept from the
// view so that a pick does not also end a drag of the camera.
class PickWaitFilter : public QObject {
public:
    PickWaitFilter(threeDrawClass_c* window, QObject* view, const bool* alive)
        : window(window), view(view), alive(alive)
    {
        view->installEventFilter(this);
    }
    ~PickWaitFilter() override
    {
        if (view != nullptr) view->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Nothing of a window that went during the wait is touched.
        if (watched != view || !*alive || !window->pickWait.waiting || window->pickWait.ended) return false;
        threeDrawClass_c::PickWaitState& s = window->pickWait;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            s.lastButton = buttonKind(mouse->button());
            s.lastMouseX = static_cast<int>(mouse->position().x());
            s.lastMouseY = static_cast<int>(mouse->position().y());
            return false;
        }
        case QEvent::MouseButtonRelease:
            // A release without its press (the press went before the wait) is no click.
            if (s.lastButton == 0) return false;
            // The view saw the press and holds its button: told it is up, else
            // a plain move after the pick would drag as if it were still held.
            if (auto* gl = dynamic_cast<OglClass*>(view.data())) gl->forgetHeldButton();
            end();
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            s.specialKey = key->key();
            if (key->key() == Qt::Key_Escape) {
                s.lastMouseX = -1;
                end();
                return true;
            }
            return false;
        }
        default: return false;
        }
    }

private:
    void end()
    {
        window->pickWait.ended = true;
        exitPickLoop();
    }

    threeDrawClass_c* window;
    QPointer<QObject> view;
    const bool* alive;
};

threeDrawClass_c::PickWaitState::~PickWaitState()
{
    // A window that goes while a wait runs in it ends the wait (unless a
    // click or Escape ended it already, which leaves the loop to end).
    if (alive == nullptr) return;
    *alive = false;
    if (!ended) exitPickLoop();
}

Vector* threeDrawClass_c::waitForClick(int& kind)
{
    kind = clickKind::cancelled;
    // One wait at a time in a window: a command run during a wait cannot
    // start a second one that would take the first one's click.
    if (oglClass == nullptr || pickWait.waiting) return nullptr;
    bool alive = true;
    pickWait.waiting = true;
    pickWait.ended = false;
    pickWait.lastMouseX = pickWait.lastMouseY = 0;
    pickWait.lastButton = 0;
    pickWait.specialKey = 0;
    pickWait.alive = &alive;
    {
        PickWaitFilter filter(this, oglClass, &alive);
        runPickLoop();
        // The window went during the wait: nothing of it is touched.
        if (!alive) return nullptr;
    }
    pickWait.alive = nullptr;
    pickWait.waiting = false;
    // A window that is no longer active, or a loop ended by someone else: a cancel.
    if (activeThreeDrawWindow() != this || !pickWait.ended) return nullptr;
    if (pickWait.lastMouseX == -1) {
        showStatusMessage(escapeStatusText);
        return nullptr;
    }
    kind = pickWait.lastButton;
    if (kind == clickKind::right) {
        kind = clickKind::cancelled;
        return nullptr;
    }
    return new Vector(pickWait.lastMouseX, pickWait.lastMouseY, 0);
}

// ---------------------------------------------------------------- object picks

namespace {

// The entity's own collect, then its members' when it is a shown, enabled
// collection (a hidden group hides its members from the pick).
void collectBranch(ThreeDEntity* entity, int wantedType, std::vector<ThreeDEntity*>& out)
{
    int count = 0;
    const int n = entity->collectSelected(wantedType, nullptr, count);
    if (n > 0) {
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(n));
        count = 0;
        entity->collectSelected(wantedType, out.data() + at, count);
        out.resize(at + static_cast<std::size_t>(std::clamp(count, 0, n)));
    }
    if (entity->getChildren().count == 0 || !entity->isEnabled() || !entity->isSelected()) return;
    for (ThreeDEntity* member : listElements(entity->getChildren())) collectBranch(member, wantedType, out);
}

}  // namespace

std::vector<ThreeDEntity*> threeDrawClass_c::collectPickableObjects(int wantedType) const
{
    std::vector<ThreeDEntity*> out;
    if (getRootNode() == nullptr) return out;
    auto collect = [&](const List<ThreeDEntity>& objects, bool skipReference) {
        for (ThreeDEntity* object : listElements(objects)) {
            if (skipReference && object->getEntityKind() == EkGROUP && object->getName() != nullptr &&
                std::strcmp(object->getName(), "Reference") == 0)
                continue;
            collectBranch(object, wantedType, out);
        }
    };
    collect(getRootNode()->getObjectList(), true);
    for (int i = 0; i < getRootNode()->getChildCount(); ++i) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(i);
        if (viewpoint == nullptr || !viewpoint->isVisible()) continue;
        collect(viewpoint->getObjectList(), false);
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            RotVkNode* scan = viewpoint->getChildNode(j);
            if (scan != nullptr && scan->isVisible()) collect(scan->getObjectList(), false);
        }
    }
    // A collection that also collects its members must not list them twice.
    std::vector<ThreeDEntity*> unique;
    unique.reserve(out.size());
    for (ThreeDEntity* e : out)
        if (std::find(unique.begin(), unique.end(), e) == unique.end()) unique.push_back(e);
    return unique;
}

ThreeDEntity* threeDrawClass_c::pickAtPixel(int x, int y, int wantedType, Vector* point)
{
    const std::vector<ThreeDEntity*> candidates = collectPickableObjects(wantedType);
    if (candidates.empty() || installedPixelPicker == nullptr) return nullptr;
    Vector world;
    const int index = installedPixelPicker(this, x, y, candidates.data(), static_cast<int>(candidates.size()),
                                           point != nullptr ? &world : nullptr);
    if (index < 0 || index >= static_cast<int>(candidates.size())) return nullptr;
    ThreeDEntity* object = candidates[static_cast<std::size_t>(index)];
    // A mesh is picked again on its own so that the point is that of its parts.
    if (object->getType() == meshType && point != nullptr) {
        ThreeDEntity* single[1] = {object};
        Vector again;
        if (installedPixelPicker(this, x, y, single, 1, &again) == 0) world = again;
    }
    if (point != nullptr) {
        Vector local = world;
        if (RotVkNode* host = object->getHostNode()) host->worldToLocal(local, world.x, world.y, world.z, 0, 0);
        Global3DEntity::worldToGroupFrame(object, local, local, false);
        if (middleSnap) snapPointOf(object, local);
        *point = local;
    }
    return object;
}

ThreeDEntity* threeDrawClass_c::pickObject(int wantedType, Vector* point)
{
    for (;;) {
        int kind = 0;
        std::unique_ptr<Vector> at(waitForClick(kind));
        setClickFlags(kind);
        if (!at) return nullptr;
        objectPassRunning = true;
        ThreeDEntity* object =
            pickAtPixel(static_cast<int>(at->x), static_cast<int>(at->y), wantedType, point);
        objectPassRunning = false;
        if (object != nullptr) return object;
        showStatusMessage(noObjectOfTypeText);
        ringToolBell();
    }
}

// ---------------------------------------------------------------- point picks

namespace {

// A click in space: the view's point under the pixel; nothing there answers
// kind 0 with the window position.
// A middle click answers kind 3 (a snapped point) unless it asks for an end
// point, which a point in space never is.
Vector* clickInSpace(threeDrawClass_c* window, const Vector& at, int button, Vector& point, int& kind,
                     bool middleIsSnap = true)
{
    const Vector hit = installedScreenPicker != nullptr
                           ? installedScreenPicker(window, static_cast<int>(at.x), static_cast<int>(at.y))
                           : Vector();
    if (hit.x == 0.0 && hit.y == 0.0 && hit.z == 0.0) {
        kind = 0;
        point = Vector(at.x, at.y, 0);
        return new Vector(point);
    }
    kind = button == clickKind::middle && middleIsSnap ? 3 : button == clickKind::right ? 4
                                                                                        : 1;
    point = hit;
    return new Vector(point);
}

}  // namespace

Vector* threeDrawClass_c::pickPointInView(Vector& point, int& kind)
{
    kind = clickKind::left;
    int button = 0;
    std::unique_ptr<Vector> at(waitForClick(button));
    if (!at) {
        kind = clickKind::cancelled;
        return nullptr;
    }
    setClickFlags(button);
    if (button == clickKind::middle) {
        Vector picked;
        if (ThreeDEntity* object = pickAtPixel(static_cast<int>(at->x), static_cast<int>(at->y), 0, &picked)) {
            if (isTieInCone(object)) {
                if (auto* cone = dynamic_cast<Global3DEntity*>(object)) cone->getEndPoint(picked, nullptr);
                Global3DEntity::worldToGroupFrame(object, picked, picked, false);
            }
            // pickAtPixel snapped the point already (middle click) in the group frame.
            point = picked;
            kind = 3;
            return new Vector(point);
        }
    }
    return clickInSpace(this, *at, button, point, kind);
}

Vector* threeDrawClass_c::pickEndPointOrScreenPoint(Vector& point, int& kind, Vector& direction, double& radius)
{
    kind = clickKind::left;
    int button = 0;
    std::unique_ptr<Vector> at(waitForClick(button));
    if (!at) {
        kind = 0;
        return nullptr;
    }
    setClickFlags(button);
    if (button == clickKind::middle) {
        const int x = static_cast<int>(at->x);
        const int y = static_cast<int>(at->y);
        // The plain pick first: only an object that offers a snap point counts.
        const bool snapping = middleSnap;
        middleSnap = false;
        Vector picked;
        ThreeDEntity* object = pickAtPixel(x, y, 0, &picked);
        middleSnap = snapping;
        auto* global = dynamic_cast<Global3DEntity*>(object);
        if (global != nullptr && snapPointOf(object, picked)) {
            // Into the object's own frame: its end points are given there.
            Vector own;
            global->groupToWorldFrame(own, picked, false);
            global->worldToBodyFrame(own, own);
            point = own;
            const int type = object->getType();
            if (global->isPipe() || global->isFlange()) {
                Vector s, e;
                global->getStartPoint(s, nullptr);
                global->getEndPoint(e, nullptr);
                const bool startNearer = distance(point, s) <= distance(point, e);
                direction = startNearer ? e - s : s - e;
                if (auto* pipe = dynamic_cast<PipeObject*>(global)) radius = pipe->getRadius();
            } else if (type == catalogueType && global->getObjectCode() == 100) {
                Vector s, e;
                global->getStartPoint(s, nullptr);
                global->getEndPoint(e, nullptr);
                Vector sw, ew;
                global->bodyToWorldFrame(sw, s);
                global->bodyToWorldFrame(ew, e);
                const double len = std::sqrt(ew * ew);
                direction = len > 0.0 ? Vector(-ew.x / len, -ew.y / len, -ew.z / len) : Vector();
                point = sw;
            }
            kind = 3;
            return new Vector(point);
        }
    }
    return clickInSpace(this, *at, button, point, kind, false);
}

Vector* threeDrawClass_c::pickEndPoint(Vector& point, int& kind, Vector& direction, double& radius)
{
    showStatusMessage(pickEndPointText);
    for (;;) {
        Vector* answer = pickEndPointOrScreenPoint(point, kind, direction, radius);
        if (answer == nullptr) {
            kind = 0;
            return nullptr;
        }
        if (kind == 3) return answer;
        delete answer;
        // A click in space is no end point: the prompt waits again.
        if (activeThreeDrawWindow() != this) {
            kind = 0;
            return nullptr;
        }
    }
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("setCandidatePixelPicker", [] { return static_cast<bool>(installedPixelPicker); });
const SeamListing listedSeam2("setScreenPointPicker", [] { return static_cast<bool>(installedScreenPicker); });
}  // namespace
