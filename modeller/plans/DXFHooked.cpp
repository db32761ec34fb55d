/*
 * Ties a DXF plan to the solid model: it reads the plan named by the plan data, keeps a floor-plan
 * entity in the kernel model in step with it, converts positions between model and plan, and
 * writes the settings as XML or through database hooks. The constructor and setPlan follow one
 * path: take over the data, read the plan, set the drawing's scales, place the widget, then update
 * the entity. The conversions combine the drawing's scale and centres with the data's origin and
 * direction, so a change to one formula has to be carried into the others.
 */
#include "DXFHooked.h"

#include "core/Matrix4.h"
#include "core/PathFunctions.h"
#include "core/TextFunctions.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/solids/KernelCalls.h"

#include <QWidget>

#include <GL/gl.h>

#include <cmath>
#include <sstream>

namespace {

constexpr const char* sourcePath = "modeller/plans/DXFHooked.cpp";
// Pi / 180. The plan data holds its direction in degrees while std::cos and std::sin take radians,
// so 90 becomes about 1.5708.
constexpr double degreesToRadians = 0.017453292519943295;

// out = m * (v, 1) for a row-major 4 x 4 matrix, first three components.
Vector transformPoint(const double m[16], const Vector& v)
{
    // Elements 3, 7 and 11 are the translation. The last row is ignored and nothing is divided by
    // a fourth component, so m has to be affine.
    return Vector(m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3], m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7],
                  m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11]);
}

}  // namespace

// Takes ownership of data even when reading fails, since the destructor deletes it. The caller's
// entity is assigned only after a successful read.
DXFHooked::DXFHooked(DXFHookedFrame* frame, DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float planHeight,
                     float scale, bool extentsKnown, const FloatVector& minCorner, const FloatVector& maxCorner,
                     const Vector& systemTranslation)
    : parentFrame(frame), hookedData(data), planEntity(entity)
{
    createDXF(false, parentFrame != nullptr ? parentFrame->planWidgetParent() : nullptr);
    if (!readPlan(extentsKnown, minCorner, maxCorner)) {
        runLog << "DXFHooked::DXFHooked ==> Problem reading DXF!" << std::endl;
        return;
    }
    if (parentFrame != nullptr)
        parentFrame->makeModelContextCurrent();
    // The drawing is used without a null check, relying on readPlan having returned true, so these
    // calls must stay below that test.
    DXFDrawing* d = getDrawing();
    // View scale is drawing units per pixel (see planToModel). With scale 1000 it is 60, and 60 /
    // 1000 gives 0.06 model units per pixel, so the first view covers the same stretch of model
    // whatever unit the drawing uses.
    d->setViewScale(0.06f * scale);
    d->setFloorPlanScale(scale);
    d->setPlanHeight(planHeight);
    d->setSystemTranslation(systemTranslation);
    placeWidget();
    entity = updateAcisEntity();
}

DXFHooked::~DXFHooked()
{
    delete hookedData;
    hookedData = nullptr;
    // The kernel model owns the entity; the plan only lets go of it.
    planEntity = nullptr;
    freeScanSites();
}

bool DXFHooked::readPlan(bool extentsKnown, const FloatVector& minCorner, const FloatVector& maxCorner)
{
    if (hookedData == nullptr)
        return false;
    // Copies, so that nothing popUp does to its corner arguments can reach the caller's vectors.
    FloatVector lo = minCorner, hi = maxCorner;
    const std::string base = hookedData->getFileBaseName();
    popUp(hookedData->getFileName(), base.c_str(), extentsKnown, lo, hi);
    return isLoaded();
}

void DXFHooked::placeWidget()
{
    if (viewer == nullptr)
        return;
    // The move below is relative to the parent, so the parent has to be set first.
    if (parentFrame != nullptr && parentFrame->planWidgetParent() != nullptr)
        viewer->setParent(parentFrame->planWidgetParent());
    viewer->move(0, 0);
}

// Swaps in another plan on an existing object. The frame, data and display flags are replaced
// before the read, so they stay replaced if it fails; the site lists and the caller's entity are
// touched only after success.
void DXFHooked::setPlan(DXFHookedFrame* frame, DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float planHeight,
                        float scale, bool extentsKnown, const FloatVector& minCorner, const FloatVector& maxCorner)
{
    parentFrame = frame;
    // The caller may pass the object already held; deleting it then would leave hookedData
    // dangling.
    if (hookedData != data)
        delete hookedData;
    hookedData = data;
    showScanSites = true;
    showNames = false;
    showPictures = false;
    planEntity = entity;
    if (!readPlan(extentsKnown, minCorner, maxCorner)) {
        runLog << "DXFHooked::DXFHooked ==> Problem reading DXF!" << std::endl;
        return;
    }
    // glDeleteLists works on the current context, so the context must be selected before the loop.
    makeCurrentContext();
    for (unsigned& id : flatSiteLists) {
        if (id != 0)
            glDeleteLists(id, 1);
        // Zero marks "no list". Clearing the id prevents a second delete of a number that GL may
        // since have handed out again.
        id = 0;
    }
    DXFDrawing* d = getDrawing();
    d->setViewScale(0.06f * scale);
    d->setFloorPlanScale(scale);
    d->setPlanHeight(planHeight);
    placeWidget();
    entity = updateAcisEntity();
}

// Changes placement and scale without reading the plan file again. A null data, or the object
// already held, keeps the current data; any other replaces it and is owned from then on.
ENTITY_FLOORPLAN* DXFHooked::relocate(DXFHookedData* data, float planHeight, float scale,
                                      const Vector& systemTranslation)
{
    if (data != nullptr && data != hookedData) {
        delete hookedData;
        hookedData = data;
    }
    if (DXFDrawing* d = getDrawing()) {
        d->setViewScale(0.06f * scale);
        d->setFloorPlanScale(scale);
        d->setPlanHeight(planHeight);
        d->setSystemTranslation(systemTranslation);
    }
    return updateAcisEntity();
}

// Creates the entity on the first call and afterwards updates that same one in place, so pointers
// to it elsewhere stay good. Returns null when there is no plan data.
ENTITY_FLOORPLAN* DXFHooked::updateAcisEntity()
{
    if (hookedData == nullptr) {
        runLog << "DXFHooked::updateAcisEntity ==> dxfHookedData is NULL !" << std::endl;
        return nullptr;
    }
    const DXFDrawing* d = getDrawing();
    const std::string name = lastTwoPathComponents(hookedData->getFileName());
    const FloatVector o = hookedData->getOrigin();
    const SPAposition origin(o.x, o.y, 0.0);
    const float direction = hookedData->getDirection();
    const float scale = d != nullptr ? d->getFloorPlanScale() : 1.0f;
    // Without known extents both corners go to the entity as zero, and this flag tells its reader
    // not to use them.
    const int known = d != nullptr && d->getExtentsKnown() ? 1 : 0;
    SPAposition lo(0, 0, 0), hi(0, 0, 0);
    if (known != 0) {
        lo = SPAposition(d->minEdgeCorner.x, d->minEdgeCorner.y, 0.0);
        hi = SPAposition(d->maxEdgeCorner.x, d->maxEdgeCorner.y, 0.0);
    }
    float lower = 0, upper = 0, mx = 0, my = 0, px = 0, py = 0;
    hookedData->getScanSitesLimits(lower, upper);
    hookedData->getModelRefPoint(mx, my);
    hookedData->getPlanRefPoint(px, py);
    const float eye = hookedData->getEyeHeightDbleClick();
    runSolidApi(
        [&](outcome&) {
            if (planEntity != nullptr) {
                planEntity->setPlanFileName(name.c_str());
                planEntity->setOrigin(origin);
                planEntity->setDirection(direction);
                planEntity->setScale(scale);
                planEntity->setWindowCornersValid(known);
                planEntity->setWindowMinEdgeCorner(lo);
                planEntity->setWindowMaxEdgeCorner(hi);
                planEntity->setScanSitesLowerLimit(lower);
                planEntity->setScanSitesUpperLimit(upper);
                planEntity->setEyeHeightDbleClick(eye);
                planEntity->setModelRefPntX(mx);
                planEntity->setModelRefPntY(my);
                planEntity->setPlanRefPntX(px);
                planEntity->setPlanRefPntY(py);
                // Leaves only the lambda; the function still goes on to return planEntity.
                return;
            }
            planEntity = ACIS_NEW ENTITY_FLOORPLAN(2, 1, name.c_str(), origin, direction, scale, known, lo, hi,
                                                   lower, upper, eye, mx, my, px, py);
            if (planEntity == nullptr) {
                reportOutOfMemory();
                runLog << "DXFHooked::updateAcisEntity ==> out of memory!" << std::endl;
            }
        },
        ApiLocation{sourcePath, __LINE__});
    return planEntity;
}

// Scales to drawing units, adds the plan origin, then turns counter-clockwise about the plan
// centre. Without a drawing or data the point comes back unchanged.
FloatVector DXFHooked::modelToPlan(float x, float y, float z) const
{
    const DXFDrawing* d = getDrawing();
    if (d == nullptr || hookedData == nullptr)
        return FloatVector(x, y, z);
    const float s = d->getFloorPlanScale();
    const FloatVector o = hookedData->getOrigin();
    const FloatVector c = d->getPlanCentre();
    const double t = hookedData->getDirection() * degreesToRadians;
    // With scale 1000, origin 0, centre (1000, 0) and direction 90, model point (2, 1) gives x1 =
    // 1000, y1 = 1000, which turns to (-1000, 1000) and ends at (0, 1000). The centre's z cancels
    // out, as the turn leaves z alone.
    const double x1 = s * x + o.x - c.x, y1 = s * y + o.y - c.y, z1 = s * z + o.z - c.z;
    const double x2 = x1 * std::cos(t) - y1 * std::sin(t);
    const double y2 = x1 * std::sin(t) + y1 * std::cos(t);
    return FloatVector(static_cast<float>(x2 + c.x), static_cast<float>(y2 + c.y), static_cast<float>(z1 + c.z));
}

Vector DXFHooked::getEyePosition()
{
    return parentFrame != nullptr ? parentFrame->modelEyePosition() : Vector(0.0, 0.0, 0.0);
}

// Gathers what the conversions below need, with zeros for whatever is absent. The direction is
// returned in radians, unlike the degrees in the plan data, so callers must not convert it again.
void DXFHooked::getPlanParameters(FloatVector& planCentre, FloatVector& windowCentre, Vector& eye,
                                  FloatVector& origin, float& direction)
{
    const DXFDrawing* d = getDrawing();
    planCentre = d != nullptr ? d->getPlanCentre() : FloatVector();
    windowCentre = d != nullptr ? d->getWindowCentre() : FloatVector();
    eye = getEyePosition();
    origin = hookedData != nullptr ? hookedData->getOrigin() : FloatVector();
    direction = hookedData != nullptr ? static_cast<float>(hookedData->getDirection() * degreesToRadians) : 0.0f;
    if (d != nullptr && viewer != nullptr && viewer->isIsometric()) {
        // In the isometric view the eye is carried back through the inverse matrix, so that
        // callers can use the flat plan formulas. If the matrix has no inverse, the eye stays as
        // it was.
        double inverse[16];
        if (invertMatrix4(d->isometricMatrix, inverse))
            eye = transformPoint(inverse, eye);
    }
}

// The same transformation as modelToPlan, applied to the eye and flattened to z = 0.
void DXFHooked::getViewpointCentre(FloatVector& centre)
{
    FloatVector c, w, o;
    Vector eye;
    float t = 0.0f;
    getPlanParameters(c, w, eye, o, t);
    const DXFDrawing* d = getDrawing();
    const double s = d != nullptr ? d->getFloorPlanScale() : 1.0;
    const double x1 = s * eye.x + o.x - c.x, y1 = s * eye.y + o.y - c.y;
    centre = FloatVector(static_cast<float>(x1 * std::cos(t) - y1 * std::sin(t) + c.x),
                         static_cast<float>(x1 * std::sin(t) + y1 * std::cos(t) + c.y), 0.0f);
}

// Turns a widget pixel into a model position, undoing modelToPlan. Only x and y are worked out
// from the pixel; z stays that of the current eye, which getPlanParameters puts into eye first.
// Without a drawing the current eye is the result.
void DXFHooked::planToModel(int px, int py, int width, int height, Vector& eye)
{
    FloatVector c, w, o;
    float t = 0.0f;
    getPlanParameters(c, w, eye, o, t);
    const DXFDrawing* d = getDrawing();
    if (d == nullptr)
        return;
    const double s = d->getFloorPlanScale();
    const double z = d->getViewScale();
    // Offset from the plan centre in drawing units. In an 800 pixel wide widget at view scale 60,
    // px = 500 lies 60 * 100 = 6000 units right of the window centre, or 6 model units at scale
    // 1000 and direction 0. A larger py means a larger plan y.
    const double pX = w.x + z * (px - width / 2.0) - c.x;
    const double pY = w.y + z * (py - height / 2.0) - c.y;
    // Rotation by the opposite angle, then origin and scale are undone in the reverse order of
    // modelToPlan.
    eye.x = (c.x + pX * std::cos(t) + pY * std::sin(t) - o.x) / s;
    eye.y = (c.y + pY * std::cos(t) - pX * std::sin(t) - o.y) / s;
    // Eye was taken through the inverse matrix by getPlanParameters, so the forward matrix has to
    // bring it back.
    if (viewer != nullptr && viewer->isIsometric())
        eye = transformPoint(d->isometricMatrix, eye);
}

void DXFHooked::makeCurrentContext()
{
    if (parentFrame != nullptr)
        parentFrame->makeModelContextCurrent();
}

// The XML form uses only out; the database form uses only connection and modelKey. A plan without
// a file name writes nothing in either form.
void DXFHooked::writePlanBlock(std::ostream& out, bool xml, void* connection, int modelKey)
{
    if (hookedData == nullptr)
        return;
    const std::string name = lastTwoPathComponents(hookedData->getFileName());
    if (hookedData->getFileName()[0] == '\0' || name.empty())
        return;
    const DXFDrawing* d = getDrawing();
    const float scale = d != nullptr ? d->getFloorPlanScale() : 1.0f;
    if (xml) {
        // Built in a stream of its own, so precision or flags set on out cannot alter how the
        // numbers are written.
        std::ostringstream b;
        const FloatVector o = hookedData->getOrigin();
        float lower = 0, upper = 0, mx = 0, my = 0, px = 0, py = 0;
        hookedData->getScanSitesLimits(lower, upper);
        hookedData->getModelRefPoint(mx, my);
        hookedData->getPlanRefPoint(px, py);
        b << "\t<plan\n";
        b << "\t\torigin = \"" << o.x << " " << o.y << " " << o.z << "\"\n";
        b << "\t\tdirection = \"" << hookedData->getDirection() << "\"\n";
        b << "\t\tscanSitesLowerLimit = \"" << lower << "\"\n";
        b << "\t\tscanSitesUpperLimit = \"" << upper << "\"\n";
        b << "\t\teyeHeightDbleClick = \"" << hookedData->getEyeHeightDbleClick() << "\"\n";
        b << "\t\tmodelRefPntX = \"" << mx << "\"\n";
        b << "\t\tmodelRefPntY = \"" << my << "\"\n";
        b << "\t\tplanRefPntX = \"" << px << "\"\n";
        b << "\t\tplanRefPntY = \"" << py << "\"\n";
        b << "\t\tscale = \"" << scale << "\" >\n";
        // File names may hold characters such as & or <, which would break the XML unless escaped;
        // the numeric attributes need no escaping.
        b << "\t\t\t<plan:filename>" << xmlEscape(name) << "</plan:filename>\n";
        const Node<DXFPictureData>* n = hookedData->getPictures().head;
        for (int i = 0; i < hookedData->pictureCount() && n != nullptr; ++i, n = n->nextNode()) {
            const DXFPictureData* p = n->element;
            const FloatVector at = p->getPosition();
            b << "\t\t\t<picture\n";
            b << "\t\t\t\tpicPos = \"" << at.x << " " << at.y << " " << at.z << "\"\n";
            b << "\t\t\t\tdirection = \"" << p->getDirection() << "\" >\n";
            b << "\t\t\t\t<picture:filename>" << xmlEscape(lastTwoPathComponents(p->getFileName()))
              << "</picture:filename>\n";
            b << "\t\t\t</picture>\n";
        }
        b << "\t</plan>\n";
        out << b.str();
        return;
    }
    // The hooks are optional: without writePlan the database form does nothing, and without
    // writePicture only the plan itself is stored.
    if (dxfPlanDatabaseHooks().writePlan == nullptr)
        return;
    auto failed = [](const char* what, int status) {
        std::string text = std::string("Database access failed when ") + what + ". ";
        if (dxfPlanDatabaseHooks().statusText != nullptr)
            text += dxfPlanDatabaseHooks().statusText(status);
        showMessageString(text, 0);
    };
    int planKey = 0;
    // The plan goes first because the pictures are stored with the planKey obtained here.
    int status = dxfPlanDatabaseHooks().writePlan(connection, modelKey, *hookedData, scale, name.c_str(), planKey);
    if (status != 0) {
        failed(" inserting plan data", status);
        return;
    }
    if (dxfPlanDatabaseHooks().writePicture == nullptr)
        return;
    const Node<DXFPictureData>* n = hookedData->getPictures().head;
    for (int i = 0; i < hookedData->pictureCount() && n != nullptr; ++i, n = n->nextNode()) {
        const std::string pictureName = lastTwoPathComponents(n->element->getFileName());
        status = dxfPlanDatabaseHooks().writePicture(connection, modelKey, planKey, *n->element, pictureName.c_str());
        if (status != 0) {
            failed(" inserting picture data", status);
            // The first failing picture ends the loop; this function does not take back the plan
            // and pictures already written.
            return;
        }
    }
}
