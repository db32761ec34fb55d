// Objects in their 3D window (drawn by the view library's drawer): their
// bounds, a grid of points inside them, the overlay and pick state the
// drawing reads, and the menu entries that do not apply to them.
#include "EntityHost.h"
#include "Global3DEntity.h"
#include "ObjectDrawers.h"
#include "ObjectDrawing.h"
#include "ObjectMenus.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Queries.h"
#include "kernel/SolidClassifier.h"
#include "kernel/Topology.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>

namespace {

constexpr const char* drawSourcePath = "src\\Objects\\global3DEntity";
// The most cells an interior sampling walks.
constexpr long long maxSampleCells = 1LL << 32;

template <class F>
bool bracket(F f, int line)
{
    return runSolidApi([&](outcome&) { f(); }, ApiLocation{drawSourcePath, line}).ok();
}

RotVkNode* worldViewOf(RotVkNode* node)
{
    if (node == nullptr)
        return nullptr;
    RotVkNode* world = hostWorldView(node);
    return world ? world : node;
}

}  // namespace

std::string keyValueOf(Global3DEntity* object, const char* key)
{
    std::string value;
    bool prefixed = false;
    if (!object->getKeyString(key, value, prefixed))
        value.clear();
    return value;
}

std::string referenceKeyOf(ThreeDEntity* object)
{
    auto* g = dynamic_cast<Global3DEntity*>(object);
    if (g == nullptr)
        return {};
    if (object->getType() == ArSTANDARD_COMPONENT)
        return keyValueOf(g, "cl") + "_" + keyValueOf(g, "cn");
    if (object->getType() == ArPIPE)
        return keyValueOf(g, "da");
    return {};
}

unsigned& bubbleOverlayMask()
{
    static unsigned mask = 0;
    return mask;
}

bool& bubbleOverlayDrawing()
{
    static bool drawing = false;
    return drawing;
}

bool& bubblePickingFlag()
{
    static bool picking = false;
    return picking;
}

unsigned objectPickName(const ThreeDEntity* entity)
{
    const auto bits = reinterpret_cast<std::uintptr_t>(entity);
    return static_cast<unsigned>(bits ^ (bits >> 32));
}

int Global3DEntity::drawSelf() { return objectDrawers().objectSelf ? objectDrawers().objectSelf(*this) : 0; }

BODY* Global3DEntity::getReferenceBody()
{
    if (hostNode == nullptr)
        return nullptr;
    std::string key;
    bool prefixed = false;
    getKeyString(getType() == ArPIPE ? "da" : "cn", key, prefixed);
    ThreeDEntity* group = hostReferenceGroup(hostNode);
    if (group == nullptr)
        return nullptr;
    // A catalogue component's reference object is made without a name: it is
    // the one under the key its display list is shared by (library and
    // component), as the drawing finds it.
    const std::string shared = getType() == ArSTANDARD_COMPONENT ? referenceKeyOf(this) : std::string();
    for (ThreeDEntity* member : listElements(group->getChildren())) {
        const char* n = member->getName();
        if (n != nullptr && key == n)
            return member->getBody();
        if (!shared.empty() && member->getEntityKind() == EkOBJECT && referenceKeyOf(member) == shared)
            return member->getBody();
    }
    return nullptr;
}

int Global3DEntity::getBodyBox(Vector& max, Vector& min)
{
    const SPAtransf* placed = body != nullptr && body->transform() != nullptr ? &body->transform()->transform() : nullptr;
    if (placed == nullptr)
        return getBodyFrameBox(max, min);
    max = Vector(-1e10, -1e10, -1e10);
    min = Vector(1e10, 1e10, 1e10);
    if (body->lump() != nullptr) {
        // The kernel's box of the body as it is placed: exact, not the box
        // of the carried corners.
        bracket(
            [&] {
                const SPAbox box = get_body_box(body, placed);
                if (box.empty())
                    return;
                min = Vector(box.low().x(), box.low().y(), box.low().z());
                max = Vector(box.high().x(), box.high().y(), box.high().z());
            },
            __LINE__);
        return 1;
    }
    // A body without geometry stands for its reference, in its own frame:
    // the corners of that box carried by the body's transform.
    Vector high, low;
    getBodyFrameBox(high, low);
    if (high.x < low.x)
        return 1;
    for (int corner = 0; corner < 8; ++corner) {
        const SPAposition p((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                            (corner & 4) ? high.z : low.z);
        const SPAposition q = p * *placed;
        min = Vector(std::min(min.x, q.x()), std::min(min.y, q.y()), std::min(min.z, q.z()));
        max = Vector(std::max(max.x, q.x()), std::max(max.y, q.y()), std::max(max.z, q.z()));
    }
    return 1;
}

int Global3DEntity::getBodyFrameBox(Vector& max, Vector& min)
{
    max = Vector(-1e10, -1e10, -1e10);
    min = Vector(1e10, 1e10, 1e10);
    bracket(
        [&] {
            BODY* b = body;
            if (b != nullptr && b->lump() == nullptr)
                b = getReferenceBody();
            if (b == nullptr)
                return;
            SPAbox box;
            check_outcome(api_get_entity_box(b, box));
            if (box.empty())
                return;
            min = Vector(std::min(min.x, box.low().x()), std::min(min.y, box.low().y()),
                         std::min(min.z, box.low().z()));
            max = Vector(std::max(max.x, box.high().x()), std::max(max.y, box.high().y()),
                         std::max(max.z, box.high().z()));
            // A body-less pipe's reference is a cylinder of unit length along x.
            if (getType() == ArPIPE && centrelineLength > 0.0f)
                max.x *= centrelineLength;
        },
        __LINE__);
    return 1;
}

int Global3DEntity::getBoundingBox(Vector& max, Vector& min, int transformed)
{
    // Without the flag the box of the body's own frame (its extents); with
    // it the box where the body stands.
    return transformed != 0 ? getBodyBox(max, min) : getBodyFrameBox(max, min);
}

bool Global3DEntity::sampleInteriorPoints(double spacing, std::vector<Vector>* points)
{
    // A spacing that is not a positive number would make the grid endless.
    if (!(spacing > 0.0) || !std::isfinite(spacing) || body == nullptr)
        return false;
    bool refused = false;
    bracket(
        [&] {
            // The body is faceted once; every cell asks the same classifier.
            solid_classifier classifier;
            check_outcome(api_make_solid_classifier(body, classifier));
            const SPAbox& box = classifier.box();
            if (box.empty())
                return;
            const SPAposition lo = box.low(), hi = box.high();
            std::cout << lo.x() << " " << lo.y() << " " << lo.z() << std::endl;
            std::cout << hi.x() << " " << hi.y() << " " << hi.z() << std::endl;
            const double h = spacing / 2.0;
            long long n[3];
            double cells = 1;
            for (int i = 0; i < 3; ++i) {
                const double count = std::ceil((hi.coordinate(i) - lo.coordinate(i) + 2 * h) / h);
                cells *= count;
                n[i] = count < static_cast<double>(maxSampleCells) ? static_cast<long long>(count) : 0;
            }
            // A grid this fine would hold the program for hours and fill the memory.
            if (cells > static_cast<double>(maxSampleCells)) {
                runLog << "Global3DEntity::sampleInteriorPoints ==> " << cells << " cells of " << h
                       << " are too many for " << (getName() ? getName() : "") << std::endl;
                refused = true;
                return;
            }
            const SPAtransf toWorld =
                ThreeDEntity::getTransfFromToNode(this, worldViewOf(hostNode), true);
            for (long long i = 0; i < n[0]; ++i)
                for (long long j = 0; j < n[1]; ++j)
                    for (long long k = 0; k < n[2]; ++k) {
                        const SPAposition p(lo.x() - h / 2 + static_cast<double>(i) * h,
                                            lo.y() - h / 2 + static_cast<double>(j) * h,
                                            lo.z() - h / 2 + static_cast<double>(k) * h);
                        if (classifier.classify(p, TRUE) != point_inside)
                            continue;
                        // The cell's centre itself, which was found inside.
                        const SPAposition w = p * toWorld;
                        if (points)
                            points->push_back(Vector(static_cast<float>(w.x()), static_cast<float>(w.y()),
                                                     static_cast<float>(w.z())));
                    }
        },
        __LINE__);
    return !refused;
}

void Global3DEntity::adjustMenuPopulationFlags(unsigned char* flags)
{
    if (flags == nullptr)
        return;
    flags[MeCLONE_PLANE] = 1;
    if (getType() == ArPIPE) {
        parseKeyValues();
        if (countKeyValues() > 0)
            flags[MeCHANGE_DIAMETER] = 1;
    } else if (getType() == ArPLANE) {
        if (hasPlan()) {
            flags[MeATTACH_PLAN] = 1;
        } else {
            flags[MeRELOCATE_PLAN] = 1;
            flags[MeDETACH_PLAN] = 1;
        }
        RotVkNode* viewpoint = hostNode;
        if (viewpoint && hostLevel(viewpoint) == 2)
            viewpoint = hostParentNode(viewpoint);
        if (viewpoint && hostTrafficLight(viewpoint) == 124)
            flags[MeCLONE_PLANE] = 0;
    }
}
