#include "FitOperations.h"

#include "ThreeDrawClass.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/FittingFrontEnd.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/BendObject.h"
#include "modeller/entities/Cloud.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/DishedEndObject.h"
#include "modeller/primitives/MeshObject.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/primitives/SphereObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/DishedEndBuilder.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"

#include "core/PlaneLineGeometry.h"
#include "core/fit/BendFit.h"
#include "core/fit/FlangeFit.h"
#include "core/fit/ParallelBlocks.h"
#include "core/fit/PlaneCore.h"
#include "core/fit/RobustFitter.h"
#include "core/fit/ShapeFits.h"

#include "kernel/SPAvector.h"

#include "mesh/MeshModel.h"
#include "mesh/MeshOptimiser.h"
#include "mesh/MeshReconstruction.h"

#include "scan/regions/BoundaryPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace ModellingControlFunctions {

namespace {

using FitterPtr = std::unique_ptr<RobustFitter>;

// The fitter's inliers (an empty list when it has none).
std::vector<Vector> inliersOf(RobustFitter& f)
{
    Vector* raw = nullptr;
    const int n = f.extractInliers(&raw);
    std::unique_ptr<Vector[]> owned(raw);
    return n > 0 && raw ? std::vector<Vector>(raw, raw + n) : std::vector<Vector>();
}

// The span of the points along the axis through p with unit direction a:
// the first point sets both ends; a later point that lowers the minimum is
// not also tested against the maximum.
void axialSpan(const std::vector<Vector>& points, const Vector& p, const Vector& a, double& tmin, double& tmax,
               bool clampAtZero)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        double t = a * (points[i] - p);
        if (clampAtZero)
            t = std::max(0.0, t);
        if (i == 0)
            tmin = tmax = t;
        else if (t < tmin)
            tmin = t;
        else if (t > tmax)
            tmax = t;
    }
}

PipeObject* parentPipe(ThreeDEntity& unfitted)
{
    ThreeDEntity* parent = unfitted.getParentEntity();
    if (parent == nullptr || parent->getEntityKind() != EkOBJECT || parent->getType() != ArPIPE)
        return nullptr;
    return dynamic_cast<PipeObject*>(parent);
}

CylinderCore pipeCore(PipeObject& pipe, const Vector& first, const Vector& second)
{
    CylinderCore core;
    core.setGeometry(pipe.getRadius(), first, second);
    return core;
}

// Runs attempt up to trials times (once without a word below 2 trials),
// telling each trial's number, until one succeeds.
template <class Attempt>
auto tryUpTo(int trials, Attempt&& attempt) -> decltype(attempt())
{
    if (trials < 2)
        return attempt();
    for (int number = 1; number <= trials; ++number) {
        char text[64];
        std::snprintf(text, sizeof text, "Trial number %d...", number);
        showStatusMessage(text);
        if (auto result = attempt())
            return result;
    }
    return nullptr;
}

// The window's eye in the frame of the entity's node.
Vector eyeInNodeFrame(ThreeDEntity& unfitted)
{
    threeDrawClass_c* w = unfitted.getGraphParent();
    RotVkNode* node = unfitted.getHostNode();
    if (w == nullptr || node == nullptr)
        return Vector();
    Vector eye;
    node->transformPointTo(eye, w->getRootNode(), w->getEyePosition(), -2);
    return eye;
}

// A cloud's outline, the plane's boundary seen from the outline's viewer:
// each outline point's ray from the viewer meets the plane. False when the
// outline cannot be used (none, or given in a scan's frame).
bool boundaryFromOutline(const Cloud& cloud, RotVkNode* node, const Vector& n, double d,
                         std::vector<BoundaryPoint>& boundary, Vector& viewPoint)
{
    const SelectionOutline* outline = cloud.getPickPolygon();
    if (outline == nullptr || outline->points.empty() || outline->flag != 0 || node == nullptr)
        return false;
    Vector o;
    node->worldToLocal(o, outline->viewerPosition.x, outline->viewerPosition.y, outline->viewerPosition.z, 0, 0);
    for (const Vector& world : outline->points) {
        Vector q;
        node->worldToLocal(q, world.x, world.y, world.z, 0, 0);
        const Vector v = q - o;
        const double length = std::sqrt(v * v);
        if (length <= SPAresabs)
            continue;
        boundary.emplace_back(intersectLineWithPlane(v * (1.0 / length), o, n, d), 0);
    }
    viewPoint = o;
    return true;
}

}  // namespace

bool isBoundaryCounterClockwise(Vector& normal, const Vector& viewPoint, const BoundaryPoint* boundary, int count)
{
    if (boundary == nullptr || count < 3)
        return false;
    if (normal * (viewPoint - boundary[0].position) < 0.0)
        normal = -normal;
    Vector area;
    for (int i = 0; i < count; ++i)
        area += crossProduct(boundary[i].position, boundary[(i + 1) % count].position);
    return area * normal > 0.0;
}

Global3DEntity* fitPipeObject(ThreeDEntity& unfitted)
{
    FitterPtr f;
    if (!setUpFitter(unfitted, f))
        return nullptr;
    std::unique_ptr<CylinderCore> cylinder(fitCylinder(*f));
    if (cylinder == nullptr)
        return nullptr;
    const std::vector<Vector> inliers = inliersOf(*f);
    f.reset();
    if (inliers.empty())
        return nullptr;
    const Vector p = cylinder->start;
    const Vector a = unitVector(cylinder->end - cylinder->start);
    double tmin = 0.0, tmax = 0.0;
    axialSpan(inliers, p, a, tmin, tmax, false);
    return new PipeObject(p + tmin * a, p + tmax * a, cylinder->radius, unfitted.getHostNode());
}

Global3DEntity* fitSphereObject(ThreeDEntity& unfitted)
{
    FitterPtr f;
    if (!setUpFitter(unfitted, f))
        return nullptr;
    std::unique_ptr<SphereCore> sphere(fitSphere(*f));
    f.reset();
    if (sphere == nullptr)
        return nullptr;
    return new SphereObject(sphere->centre, sphere->radius, unfitted.getHostNode());
}

Global3DEntity* fitConeObject(ThreeDEntity& unfitted)
{
    FitterPtr f;
    if (!setUpFitter(unfitted, f))
        return nullptr;
    std::unique_ptr<ConeCore> cone(fitCone(*f));
    if (cone == nullptr)
        return nullptr;
    const std::vector<Vector> inliers = inliersOf(*f);
    f.reset();
    if (inliers.empty())
        return nullptr;
    const Vector p = cone->apex;
    const Vector a = unitVector(cone->direction);
    double tmin = 0.0, tmax = 0.0;
    // Points behind the apex count as lying at it.
    axialSpan(inliers, p, a, tmin, tmax, true);
    const double startRadius = std::max(tmin * cone->slope, SPAresabs);
    return new ConeObject(p + tmin * a, p + tmax * a, startRadius, tmax * cone->slope, unfitted.getHostNode());
}

Global3DEntity* fitPlaneObject(ThreeDEntity& unfitted)
{
    FitterPtr f;
    if (!setUpFitter(unfitted, f))
        return nullptr;
    // A failed plane fit says why, as the other shapes' fits do.
    std::unique_ptr<PlaneCore> plane(f->fitPlane(false));
    if (plane == nullptr)
        return nullptr;
    Vector n = unitVector(plane->normal);
    const double d = plane->distance;
    std::vector<Cloud*> clouds;
    for (ThreeDEntity* m : listElements(unfitted.getChildren()))
        if (auto* c = dynamic_cast<Cloud*>(m))
            clouds.push_back(c);
    std::vector<BoundaryPoint> boundary;
    Vector viewPoint;
    bool fromOutline = false;
    if (clouds.size() == 1 && boundaryFromOutline(*clouds.front(), unfitted.getHostNode(), n, d, boundary, viewPoint)) {
        fromOutline = true;
        if (!boundary.empty() && n * (viewPoint - boundary.front().position) < 0.0)
            n = -n;
    }
    if (!fromOutline) {
        // Several clouds, or no outline: the inliers' rectangle in the plane.
        boundary.clear();
        Vector corners[4];
        f->planeOutline(corners);
        for (const Vector& c : corners)
            boundary.emplace_back(c, 0);
        viewPoint = eyeInNodeFrame(unfitted);
    }
    f.reset();
    if (isBoundaryCounterClockwise(n, viewPoint, boundary.data(), int(boundary.size())))
        std::reverse(boundary.begin(), boundary.end());
    if (boundary.empty())
        return nullptr;
    BODY* body = nullptr;
    // A failed slab is reported in the run log ("API Error: ...") by the bracket.
    const outcome made = runSolidApi(
        [&](outcome& o) { o = api_make_plane_slab(boundary.data(), int(boundary.size()), body, planeSlabThickness); },
        ApiLocation{__FILE__, __LINE__});
    if (!made.ok() || body == nullptr) {
        showMessage("Plane creation failed", 0);
        return nullptr;
    }
    return new PlaneObject(body, unfitted.getHostNode(), ArPLANE);
}

Global3DEntity* fitFlangeObject(ThreeDEntity& unfitted, int trials)
{
    PipeObject* pipe = parentPipe(unfitted);
    if (pipe == nullptr) {
        showStatusMessage("The flange can't be implicitly linked to parent pipe");
        return nullptr;
    }
    FitterPtr f;
    if (!setUpFitter(unfitted, f))
        return nullptr;
    Vector start, end;
    pipe->getStartPoint(start, nullptr);
    pipe->getEndPoint(end, nullptr);
    CylinderCore core = pipeCore(*pipe, start, end);
    std::unique_ptr<FlangeBand> band(tryUpTo(trials, [&] { return fitFlange(core, *f); }));
    f.reset();
    if (band == nullptr)
        return nullptr;
    return new FlangeObject(band->firstEnd, band->secondEnd, band->radius, unfitted.getHostNode());
}

namespace {

// The two pipes a bend joins: its neighbours in its parent's members, or
// two the user picks (not standard pipes). False with a status message when
// the picks were cancelled or refused.
bool bendPipes(ThreeDEntity& unfitted, PipeObject*& first, PipeObject*& second)
{
    first = second = nullptr;
    if (ThreeDEntity* parent = unfitted.getParentEntity()) {
        const std::vector<ThreeDEntity*> members = listElements(parent->getChildren());
        auto at = std::find(members.begin(), members.end(), &unfitted);
        auto asPipe = [](ThreeDEntity* e) -> PipeObject* {
            return e->getEntityKind() == EkOBJECT && e->getType() == ArPIPE ? dynamic_cast<PipeObject*>(e) : nullptr;
        };
        if (at != members.end() && at != members.begin() && at + 1 != members.end()) {
            first = asPipe(*(at - 1));
            second = asPipe(*(at + 1));
            if (first && second)
                return true;
        }
    }
    threeDrawClass_c* w = unfitted.getGraphParent();
    windowClearHighlights(w);
    const char* prompts[2] = {"Select the first pipe/cylinder to which you want to add a bend.",
                              "Select the second pipe/cylinder to which you want to add a bend."};
    PipeObject* picked[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        showStatusMessage(prompts[i]);
        ThreeDEntity* e = pickFittingObject(w, ArPIPE);
        picked[i] = dynamic_cast<PipeObject*>(e);
        if (picked[i] == nullptr) {
            showStatusMessage("The bend can't be implicitly linked to previous and next pipes");
            return false;
        }
        const char* key = picked[i]->getKeyStringText();
        if (key != nullptr && *key != '\0') {
            showStatusMessage("Cannot do this operation on a standard pipe");
            return false;
        }
        picked[i]->setHighlightedRecursive(1);
        if (w)
            w->redrawHighlighted();
    }
    first = picked[0];
    second = picked[1];
    return true;
}

// The pipe as a cylinder whose first axis point is its end nearer m (the
// start only when strictly nearer); reversed tells that it is the end.
CylinderCore coreFacing(PipeObject& pipe, const Vector& m, bool& reversed)
{
    Vector start, end;
    pipe.getStartPoint(start, nullptr);
    pipe.getEndPoint(end, nullptr);
    const Vector ds = start - m, de = end - m;
    reversed = !(ds * ds < de * de);
    return reversed ? pipeCore(pipe, end, start) : pipeCore(pipe, start, end);
}

}  // namespace

Global3DEntity* fitBendObject(ThreeDEntity& unfitted, int trials)
{
    PipeObject* pipes[2] = {nullptr, nullptr};
    if (!bendPipes(unfitted, pipes[0], pipes[1]))
        return nullptr;
    FitterPtr f;
    if (!setUpFitter(unfitted, f))
        return nullptr;
    const Vector m = f->centroid(true);
    bool reversed[2] = {false, false};
    CylinderCore cores[2] = {coreFacing(*pipes[0], m, reversed[0]), coreFacing(*pipes[1], m, reversed[1])};
    std::unique_ptr<BendFit> bend(tryUpTo(trials, [&] { return fitBend(cores[0], cores[1], *f); }));
    f.reset();
    if (bend == nullptr)
        return nullptr;
    auto* object = new BendObject(bend->startPoint, bend->centre, bend->startDirection, bend->pipeRadius,
                                  bend->bendAngle, unfitted.getHostNode());
    if (object->getAcisEntity() != nullptr) {
        // The fit trimmed the cores to the bend's ends: the pipes follow,
        // each keeping its own start and end.
        for (int i = 0; i < 2; ++i) {
            if (reversed[i])
                pipes[i]->rebuildCylinder(cores[i].end, cores[i].start, nullptr);
            else
                pipes[i]->rebuildCylinder(cores[i].start, cores[i].end, nullptr);
        }
    }
    return object;
}

Global3DEntity* fitDishedEndObject(ThreeDEntity& unfitted)
{
    PipeObject* pipe = parentPipe(unfitted);
    if (pipe == nullptr) {
        showStatusMessage("The dished-end can't be implicitly linked to parent pipe");
        return nullptr;
    }
    FitterPtr f;
    if (!setUpFitter(unfitted, f))
        return nullptr;
    std::unique_ptr<SphereCore> sphere(fitSphere(*f));
    if (sphere == nullptr)
        return nullptr;
    const std::vector<Vector> inliers = inliersOf(*f);
    f.reset();
    if (inliers.empty())
        return nullptr;
    Vector centroid;
    for (const Vector& q : inliers)
        centroid += q;
    centroid = centroid * (1.0 / double(inliers.size()));
    // The head closes the pipe's end nearer the points, facing out of the pipe.
    Vector start, end;
    pipe->getStartPoint(start, nullptr);
    pipe->getEndPoint(end, nullptr);
    const Vector ds = start - centroid, de = end - centroid;
    const bool atStart = ds * ds < de * de;
    const Vector rim = atStart ? start : end;
    const Vector axis = unitVector(atStart ? start - end : end - start);
    const double diameter = 2.0 * pipe->getRadius();
    // The crown is the fitted sphere; the knuckle a tenth of the diameter,
    // as a standard torispherical head has it.
    const double knuckle = 0.1 * diameter;
    BODY* body = nullptr;
    runSolidApi([&](outcome& o) {
        o = api_make_dished_end(axis.x, axis.y, axis.z, rim.x, rim.y, rim.z, knuckle, diameter, sphere->radius, body);
    });
    if (body == nullptr)
        return nullptr;
    return new DishedEndObject(body, unfitted.getHostNode(), ArDISHED_END);
}

Global3DEntity* fitMeshObject(ThreeDEntity& unfitted)
{
    FitterPtr f;
    if (!setUpFitter(unfitted, f))
        return nullptr;
    std::printf("\nNumber of points picked: %d\n", f->pointCount);
    std::fflush(stdout);
    if (f->pointCount < minimumMeshPoints)
        return nullptr;
    threeDrawClass_c* w = unfitted.getGraphParent();
    // The reconstruction works on the gathered points themselves, as floats.
    Mesh mesh;
    mesh.points().reserve(static_cast<std::size_t>(f->pointCount));
    for (int i = 0; i < f->pointCount; ++i)
        mesh.points().emplace_back(f->points[i]);
    const Vector eye = eyeInNodeFrame(unfitted);
    const bool automaticGrain = w ? w->meshingFlag0 : false;
    const double grain = w ? w->meshingReal0 : 0.02, noise = w ? w->meshingReal1 : 1.0;
    // Every stage on the machine's threads, the tangent planes too (mode 2):
    // the mesh is the same, bit for bit, on any number of them, and the
    // planes are the reconstruction's largest stage after the orientation.
    mesh.setParameters(FloatVector(float(eye.x), float(eye.y), float(eye.z)), automaticGrain ? 1 : 0, grain, noise, 2,
                       parallelblocks::threadsFor(0));
    mesh.setFitterSettings(f.get());
    std::vector<Vector> dataPoints;
    TriangleList triangles;
    VertexMap vertices;
    std::uint16_t lowest = 0, highest = 0;
    if (!mesh.computeTangentPlanes())
        return nullptr;
    mesh.getIntensityRange(lowest, highest);
    if (!mesh.buildSurface(dataPoints, triangles, vertices))
        return nullptr;
    f.reset();
    std::printf("Number Of Vertices = %d\nNumber Of Triangles = %d\n", int(vertices.size()), int(triangles.size()));
    std::fflush(stdout);
    if (w && w->meshingFlag1) {
        // A failed optimisation keeps the surface as it was reconstructed.
        MeshOptimiser optimiser(dataPoints, triangles, vertices);
        optimiser.setAccuracy(w->meshingReal2, w->meshingInt2, true, -1);
        if (optimiser.optimise())
            optimiser.run(triangles, vertices);
    }
    auto model = std::make_shared<MeshModel>(triangles, vertices, 0, MeshIntensityRange{lowest, highest});
    model->setOffset(FloatVector());
    return new MeshObject(model, unfitted.getHostNode());
}

Global3DEntity* fitByKind(ThreeDEntity& unfitted)
{
    switch (unfitted.getType()) {
    case ArPIPE:
    case ArROUND_SECTION:
        return fitPipeObject(unfitted);
    case ArSPHERE:
        return fitSphereObject(unfitted);
    case ArCONE:
        return fitConeObject(unfitted);
    case ArPLANE:
        return fitPlaneObject(unfitted);
    case ArFLANGE:
        return fitFlangeObject(unfitted, fitTrialCount);
    case ArBEND:
        return fitBendObject(unfitted, fitTrialCount);
    case ArDISHED_END:
        return fitDishedEndObject(unfitted);
    case ArMESH:
    case ArDMESH:
        return fitMeshObject(unfitted);
    default:
        return nullptr;
    }
}

}  // namespace ModellingControlFunctions
