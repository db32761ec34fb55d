/*
 * Gives the body of a dished end a frame with its origin at the crown's apex, and writes the shape
 * to the export formats. Both jobs read the spherical crown and the toroidal knuckle from the
 * body's faces. rebuildBody runs at the end of each constructor and once more after a copy;
 * getCentre depends on it, because it takes the body's origin for the apex. exportMacro collects
 * centres, radii and rim circles in the root node's frame and derives the points of a profile from
 * them.
 */
#include "DishedEndObject.h"

#include "BodyGeometry.h"
#include "QuorbelMacroWriters.h"

#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/ExportNames.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/export/ShapeWriters.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "core/MatrixStack.h"
#include "kernel/Construction.h"
#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <iostream>

using namespace bodygeometry;

namespace {

constexpr const char* sourcePath = "src\\Objects\\dishedEndObject";

// The BASIC lines that send one data point.
void pointBlock(std::ostream& out, const Vector& p)
{
    // Scaling happens here alone, so callers pass model coordinates. In BASIC the # marks a double
    // and the % an integer.
    const double scale = primitiveExportSettings().macroScale;
    out << "    point.x = " << p.x * scale << "#\n"
        << "    point.y = " << p.y * scale << "#\n"
        << "    point.z = " << p.z * scale << "#\n"
        << "\tMbeSendDataPoint point, 1%\n";
}

}  // namespace

DishedEndObject::DishedEndObject(BODY* b, RotVkNode* host, int type) : Global3DEntity(b, host)
{
    fitType = type;
    writeNodePointer();
    // Inside a constructor this virtual call runs this class's own version. It returns at once
    // when there is no body, as for a copy.
    rebuildBody();
}

DishedEndObject::DishedEndObject(BODY* b, RotVkNode* host) : Global3DEntity(b, host)
{
    if (getType() < 0)
        fitType = ArDISHED_END;
    rebuildBody();
}

DishedEndObject::~DishedEndObject() = default;

Vector DishedEndObject::getCrownCentre() const
{
    for (const FACE* f = firstFace(body); f; f = f->next())
        if (f->geometry() && is_SPHERE(f->geometry()))
            return toVector(static_cast<const SPHERE*>(f->geometry())->centre());
    return Vector();
}

double DishedEndObject::getCrownRadius() const
{
    for (const FACE* f = firstFace(body); f; f = f->next())
        if (f->geometry() && is_SPHERE(f->geometry()))
            return static_cast<const SPHERE*>(f->geometry())->radius();
    return 0.0;
}

// Every torus face is visited, so the last one decides if there are several. The axis can be set
// while the reference stays untouched, when the first loop is no circle; makeApexTransform then
// gets a zero reference and gives null.
void DishedEndObject::getKnuckleAxes(Vector& axis, Vector& reference) const
{
    for (const FACE* f = firstFace(body); f; f = f->next()) {
        if (f->geometry() == nullptr || !is_TORUS(f->geometry()))
            continue;
        axis = toVector(static_cast<const TORUS*>(f->geometry())->normal());
        SPAposition c;
        SPAunit_vector n;
        SPAvector major;
        if (loopCircle(f->loop(), c, n, major))
            reference = unitVector(toVector(major));
    }
}

TRANSFORM* DishedEndObject::makeApexTransform(const Vector& A, const Vector& D, const Vector& M)
{
    // The third axis completes a right-handed frame. It has no length when axis and reference are
    // parallel or one of them is zero, and then there is no frame to build.
    const Vector W = unitVector(crossProduct(D, M));
    if (vectorLength(W) == 0.0)
        return nullptr;
    const double rows[9] = {D.x, D.y, D.z, M.x, M.y, M.z, W.x, W.y, W.z};
    double v[3];
    mat2rotvec(rows, v);
    const Vector axis(v[0], v[1], v[2]);
    const double angle = vectorLength(axis);
    // The rows turn D, M and W onto x, y and z, but the frame needs the opposite turn, x onto D,
    // hence the minus. For D = (0,1,0) and M = (-1,0,0) the rows turn by -90 degrees about z and
    // the frame by +90. A zero angle has no axis to normalise, so it becomes the identity.
    const SPAtransf turn = angle > 0.0 ? rotate_transf(-angle, toPosition(unitVector(axis)) - SPAposition(0, 0, 0))
                                       : SPAtransf();
    // The turn comes first, about the origin, and the move to the apex second; in the other order
    // the apex itself would be turned away.
    const SPAtransf frame = turn * translate_transf(SPAvector(A.x, A.y, A.z));
    TRANSFORM* made = nullptr;
    const outcome result = bracket(sourcePath, __LINE__, [&](outcome&) { made = ACIS_NEW TRANSFORM(frame); });
    return result.ok() ? made : nullptr;
}

void DishedEndObject::rebuildBody()
{
    if (body == nullptr)
        return;
    // The old transform has to go before anything is measured: crown and knuckle are read in body
    // coordinates, and the new frame is right only if these are also the coordinates outside the
    // body. If a transform is still there afterwards, the rebuild stops.
    bracket(sourcePath, __LINE__, [&](outcome& result) { result = api_change_body_trans(body, nullptr); });
    bracket(sourcePath, __LINE__, [&](outcome& result) { result = api_remove_transf(body); });
    if (body->transform())
        return;
    const double R = getCrownRadius();
    const Vector C = getCrownCentre();
    Vector D, M;
    getKnuckleAxes(D, M);
    // The apex lies one crown radius from the crown's centre along the knuckle's axis: centre
    // (0,0,0), radius 2 and axis (0,0,1) give (0,0,2).
    TRANSFORM* T = makeApexTransform(C + D * R, D, M);
    if (T == nullptr)
        return;
    bracket(sourcePath, __LINE__, [&](outcome& result) { result = api_change_body_trans(body, T); });
    // The cached transform and the display lists belong to the former frame, so both are renewed
    // once the new one is set.
    refreshTransformCache();
    deleteDisplayLists();
}

Vector DishedEndObject::getCentre(Vector& out, const SPAtransf* transform)
{
    // rebuildBody has put the apex at the body's origin, so transforming the origin is enough and
    // no face is searched.
    out = transform ? toVector(SPAposition(0, 0, 0) * *transform) : Vector();
    return out;
}

void DishedEndObject::getMovableEnds(bool& first, bool& second, bool& third)
{
    first = true;
    second = false;
    third = false;
}

ThreeDEntity* DishedEndObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    // The copy is constructed without a body, so the constructor's rebuildBody does nothing; the
    // second function calls it again on the finished copy.
    return bodygeometry::copyEntity(
        *this, node, parent, deep,
        [](RotVkNode* target) { return new DishedEndObject(nullptr, target, ArDISHED_END); },
        [](DishedEndObject* made) { made->rebuildBody(); });
}

int DishedEndObject::exportMacro()
{
    if (!isSelected())
        return 0;
    MacroExportState& s = macroExportState();
    const ModelDocument* document = hostDocument(getHostNode());
    const SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    if (leftToStandardComponent(*this))
        return 0;  // the component writes its group
    Vector a, D, C1, M1, C2, M2;
    double R = 0.0, r = 0.0;
    for (const FACE* f = firstFace(body); f; f = f->next()) {
        const SURFACE* g = f->geometry();
        if (g && is_TORUS(g)) {
            const auto* torus = static_cast<const TORUS*>(g);
            const Vector centre = placedPosition(body, torus->centre(), &T);
            D = placedDirection(body, torus->normal(), &T);
            r = torus->minor_radius();
            SPAposition c;
            SPAunit_vector n;
            SPAvector major;
            // The first loop of the knuckle is taken as its seam with the crown and the second as
            // the open rim. The points c and f, the height and the rim radius below all rest on
            // this order.
            if (loopCircle(f->loop(), c, n, major)) {
                C1 = placedPosition(body, c, &T);
                M1 = toVector(major * T);
            }
            if (f->loop() && loopCircle(f->loop()->next(), c, n, major)) {
                C2 = placedPosition(body, c, &T);
                M2 = toVector(major * T);
            }
            std::cout << "TORUS_LEVEL" << '\n'
                      << centre << '\n'
                      << D << '\n'
                      << r << " " << torus->major_radius() << '\n'
                      << C1 << '\n'
                      << C1 + M1 << '\n'
                      << C2 << '\n'
                      << C2 + M2 << std::endl;
        } else if (g && is_SPHERE(g)) {
            a = placedPosition(body, static_cast<const SPHERE*>(g)->centre(), &T);
            R = static_cast<const SPHERE*>(g)->radius();
        }
    }
    const Vector b = a + D * R;
    const Vector c = C1 + M1, e = c;
    const Vector f = C2 + M2;
    const Vector u = unitVector(M2);
    // One knuckle radius inward from the rim point lies the centre of the knuckle's arc.
    const Vector d = f - u * r;
    // The height of the apex above the rim's plane. With crown radius 1, knuckle radius 0.1 and
    // rim radius 0.5, the rim's centre is sqrt(0.9 * 0.9 - 0.4 * 0.4) = 0.806 from the crown's
    // centre, so h is 0.194.
    const double h = R - vectorLength(C2 - a);
    const double rim = vectorLength(M2);
    if (s.microStation) {
        double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        const double p[3] = {D.x, D.y, D.z}, q[3] = {0, 0, 1}, rr[3] = {u.x, u.y, u.z}, ss[3] = {0, 1, 0};
        double rotation[3];
        // Solves for the rotation that pairs the dish's axis with z and the direction to the rim
        // point with y.
        r3solve(p, q, rr, ss, rotation);
        rotvec2mat(rotation, orientation);
        sendDishedToCad(orientation, a, b, c, d, e, f);
        // The end of the design file is noted before each arc is placed, so that MbeLocateElement
        // can pick that arc as the profile to revolve.
        if (std::ostream* out = s.exportTextStream) {
            *out << "endOfFilePos = MbeDgnInfo.endOfFile\n"
                 << "MbeSetAppVariable \"IGEN\", \"msToolSettings.igen.placeArcMode\", 1&\n"
                 << "MbeSendCommand \"PLACE ARC ICON \"\n";
            pointBlock(*out, b);
            // The arc needs a point between its ends: the sum of the two equally long spokes
            // points halfway between them, and the radius brings it onto the circle.
            pointBlock(*out, a + unitVector((b - a) + (c - a)) * R);
            pointBlock(*out, c);
            *out << "MbeLocateElement(endOfFilePos)\n"
                 << " MbeSendCommand \"CONSTRUCT SURFACE REVOLUTION\"\n"
                 << " MbeSetAppVariable \"3DTOOLS\", \"tcb->cntrl1.capsurf\", 1&\n"
                 << " MbeSendCommand \"ACTIVE CAPMODE ON \"\n"
                 << " MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.axisMode\", 0&\n"
                 << " MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.revolve.angle.value\", 360#\n"
                 << " MbeSetAppVariable \"3DTOOLS\", \"ms3DToolSettings.revolve.keepOriginal\", 1&\n";
            // After a point on the rim come the apex and the crown's centre, two points on the
            // axis of revolution.
            for (const Vector p3 : {f, b, a})
                pointBlock(*out, p3);
            *out << "endOfFilePos = MbeDgnInfo.endOfFile\n"
                 << "MbeSendCommand \"PLACE ARC ICON \"\n";
            pointBlock(*out, e);
            // The same halfway point for the knuckle, seen from its own centre d and with its own
            // radius.
            pointBlock(*out, d + unitVector((e - d) + (f - d)) * r);
            pointBlock(*out, f);
            *out << "MbeLocateElement(endOfFilePos)\n"
                 << " MbeSendCommand \"CONSTRUCT SURFACE REVOLUTION\"\n";
            for (const Vector p3 : {f, b, a})
                pointBlock(*out, p3);
            *out << "MbeSendCommand \"CHOOSE NONE \"\n"
                 << "\tMbeSendCommand \"NULL\"\n";
            out->flush();
        }
    }
    const std::string own = getName() ? getName() : "";
    // The generated element names go into the records only: the dished end
    // keeps the name its user gave it.
    if (s.ddp) {
        const std::string element = nextExportElementName();
        if (s.depth < 3)
            throwWrongQuorbelLevel(own.c_str());
        // The rows give the rim's centre, then height and rim diameter, then the axis. The
        // position is therefore that of the rim, not of the apex that getCentre returns.
        if (std::ostream* out = s.ddpFile ? s.ddpFile : s.exportTextStream) {
            *out << "003 " << element << '\n'
                 << "903 " << formatExportMillimetres(C2.x) << ' ' << formatExportMillimetres(C2.y) << ' '
                 << formatExportMillimetres(C2.z) << '\n'
                 << "903 " << formatExportMillimetres(h) << ' ' << formatExportMillimetres(2.0 * rim) << '\n'
                 << "903 " << formatDdpDirection(D) << '\n';
            out->flush();
        }
    }
    if (s.macro) {
        // The name is not passed on, but the call still takes one from the sequence.
        nextExportElementName();
        if (s.depth < 3)
            throwWrongQuorbelLevel(own.c_str());
        writeQuorbelDish(C2, h, D, rim);
    }
    continueMacroIfFull();
    return 1;
}
