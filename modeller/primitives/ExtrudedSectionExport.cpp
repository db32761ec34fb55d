// A steel section in the CAD, DDP, plant-design and SCAD exports: its end
// profile swept along its axis (a tube in the plant-design macro is a
// sloped cylinder), and a record of its axis for SCAD.

#include "ExtrudedSection.h"
#include "BodyGeometry.h"

#include "QuorbelMacroWriters.h"

#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/ExportNames.h"
#include "modeller/export/PlaneWriters.h"
#include "modeller/export/SectionWriters.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "core/RelativeTransform.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace {

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
Vector toVector(const SPAvector& v) { return Vector(v.x(), v.y(), v.z()); }

// 3 x 3 (row-major) times a column vector.
Vector times(const double m[9], const Vector& v)
{
    return Vector(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                  m[6] * v.x + m[7] * v.y + m[8] * v.z);
}

}  // namespace

int ExtrudedSection::exportMacro()
{
    // Several formats can be switched on at once, and each block below tests its own flag. A
    // disabled section returns 1 as if written, while an unselected one or one without a reference
    // face returns 0.
    if (!isEnabled())
        return 1;
    if (!isSelected())
        return 0;
    MacroExportState& s = macroExportState();
    const ModelDocument* document = hostDocument(getHostNode());
    // T leads from the section's frame to the document's root node, so the points collected below
    // are in root coordinates.
    const SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    if (bodygeometry::leftToStandardComponent(*this))
        return 0;  // the component writes its group
    std::ostream* text = s.exportTextStream;
    if (s.microStation && text)
        *text << "\t MbeSendCommand \"ACTIVE LEVEL 5\"\n"
              << "\t MbeSendCommand \"ACTIVE COLOR 2\"\n";
    FACE* second = nullptr;
    FACE* face = getReferenceFace(second);
    if (face == nullptr)
        return 0;

    ENTITY_LIST vertices;
    api_get_vertices(face, vertices);
    const int n = vertices.count();
    std::vector<Vector> P(n);
    for (int i = 0; i < n; ++i) {
        const auto* v = static_cast<VERTEX*>(vertices[i]);
        P[i] = v->geometry() ? transformPosition(v->geometry()->coords(), T) : Vector();
    }
    Vector S, E;
    getStartPoint(S, &T);
    getEndPoint(E, &T);
    Vector M = E - S;
    normalise(M);
    const double L = getBoxLength();
    // The product is the distance along the axis between the start and the profile face. Above 5
    // percent of the length, 150 for a length of 3000, the face counts as the far end. M is turned
    // to run from that face into the body, and the points are stored in reverse so that their
    // winding relative to M stays the same.
    if (n > 0 && std::fabs(M * (S - P[0])) > 0.05 * L) {
        // The reference face lies at the far end of the section.
        M = -M;
        for (int i = 0; i < n; ++i) {
            const auto* v = static_cast<VERTEX*>(vertices[i]);
            P[n - 1 - i] = v->geometry() ? transformPosition(v->geometry()->coords(), T) : Vector();
        }
    }
    // Moving the points onto the plane through P[0] removes small deviations, so the polygon is
    // flat. The blocks that follow read these changed points too.
    if (s.ddp && n > 0) {
        const double Q = M * P[0];
        for (Vector& p : P)
            p = projectOntoPlane(p, M, Q);
    }
    const std::string name = getName() ? getName() : "";
    if (s.microStation) {
        // The shape needs an open stream, but sendPlaneToCad is called with or without one.
        if (text)
            writeBasicShape(*text, M, L, P.data(), n);
        M = -M;
        sendPlaneToCad(M, L, P.data(), n);
    }
    if (s.ddp) {
        const std::string element = nextExportElementName();
        M = -M;
        // The format's own file is preferred and the common text stream is the fallback; with
        // neither, nothing is written.
        if (std::ostream* out = s.ddpFile ? s.ddpFile : text)
            writeDdpPlane(*out, element, M, L, P.data(), n, false);
    }
    if (s.macro) {
        const std::string element = nextExportElementName();
        M = -M;
        if (s.depth < 3)
            throwWrongQuorbelLevel(name.c_str());
        // The vertices of a round face do not trace its circle, so the cylinder is built from the
        // two end connectors and the "d" key, not from P.
        if (getType() == ArROUND_SECTION) {
            ATTRIB_CONNECT* c0 = getConnector(kEndGroup, 0);
            ATTRIB_CONNECT* c1 = getConnector(kEndGroup, 1);
            // A missing end connector leaves the method here, so the record further down is not
            // written either.
            if (c0 == nullptr || c1 == nullptr)
                return 0;
            const Vector P0 = toVector(c0->getPosition()), D0 = toVector(c0->getDirection()),
                         U0 = toVector(c0->getUpDirection());
            const Vector P1 = toVector(c1->getPosition()), D1 = toVector(c1->getDirection());
            const Vector start = transformPosition(SPAposition(P0.x, P0.y, P0.z), T);
            const Vector end = transformPosition(SPAposition(P1.x, P1.y, P1.z), T);
            // The default connectors have the up direction (0, 0, 1), which makes this angle 90
            // degrees. The turn about z by this angle acts first and the quarter turn about x
            // second; together they bring the two end directions into the form the cylinder writer
            // receives.
            const double a = angleBetween(Vector(0, 1, 0), U0);
            const double vx[3] = {M_PI / 2, 0, 0}, vz[3] = {0, 0, a};
            double Rx[9], Rz[9], R[9];
            rotvec2mat(vx, Rx);
            rotvec2mat(vz, Rz);
            mmul(3, 3, 3, Rx, Rz, R);
            const Vector bottom = times(R, D0), top = times(R, D1);
            // The linear part of the inverse of T, acting on a column vector.
            const SPAtransf Ti = T.inverse();
            const SPAmatrix& Ai = Ti.affine();
            double A[9];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    A[r * 3 + c] = Ai.element(r, c);
            const Vector reference = times(A, U0);
            double dia = 0.0;
            bool prefixed = false;
            getKeyReal("d", dia, prefixed);
            writeQuorbelSlopedCylinder(element.c_str(), start, end, dia / 2, 0.0, reference, bottom, top);
        } else {
            writeQuorbelPanel(element.c_str(), M, L, P.data(), n, nullptr, {});
        }
    }
    if (s.obj) {
        // Height and width of the profile from its keys (0 when absent).
        double height = 0.0, width = 0.0;
        bool prefixed = false;
        getKeyReal("h", height, prefixed);
        getKeyReal("w", width, prefixed);
        const int kind = getType();
        const char* type = nullptr;
        Vector start, end;
        double length = 0.0;
        if (kind == ArIBEAM || kind == ArUNIVERSAL_BEAM || kind == ArUNIVERSAL_COLUMN || kind == ArSQUARE_SECTION) {
            type = kind == ArSQUARE_SECTION ? "Square-Section" : "I-Beam";
            getProfileAxis(start, end, nullptr);
            length = vectorLength(end - start);
        } else if (kind == ArLBEAM || kind == ArANGLE) {
            type = "L-Beam";
            // The L record runs against the section's own direction: its start is the section's
            // end point and its end is the start point. The length is the same either way.
            getEndPoint(start, nullptr);
            getStartPoint(end, nullptr);
            length = vectorLength(end - start);
        } else if (kind == ArCBEAM || kind == ArCHANNEL) {
            type = "C-Beam";
            Vector sn;
            getSideNormal(sn, &T);
            const Vector c = unitVector(crossProduct(sn, M));
            const double p[3] = {sn.x, sn.y, sn.z}, q[3] = {0, 1, 0}, r[3] = {c.x, c.y, c.z}, z[3] = {0, 0, 1};
            double rv[3] = {0, 0, 0}, Rc[9], Ri[9];
            // The rotation takes the side normal to y and the third axis to z, so the profile can
            // be measured as a box in the local y-z plane. sn and c are perpendicular by the cross
            // product.
            r3solve(p, q, r, z, rv);
            rotvec2mat(rv, Rc);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    Ri[i * 3 + j] = Rc[j * 3 + i];  // a rotation's inverse is its transpose
            double minY = 10000, maxY = -10000, minZ = 10000, maxZ = -10000;
            for (const Vector& v : P) {
                // Measured from P[0], whose local coordinates are 0, so with any point present the
                // minimum is at most 0 and the maximum at least 0.
                const Vector l = times(Rc, v - P[0]);
                minY = std::min(minY, l.y);
                maxY = std::max(maxY, l.y);
                minZ = std::min(minZ, l.z);
                maxZ = std::max(maxZ, l.z);
            }
            // Half the box's size is turned back and added to P[0]: a profile 80 by 200 adds the
            // local offset (0, 40, 100), which reaches the middle of the box from its low corner.
            start = (n > 0 ? P[0] : Vector()) + times(Ri, Vector(0, (maxY - minY) / 2, (maxZ - minZ) / 2));
            end = start + L * M;
            length = L;
        }
        // Kinds without a record type, such as ArROUND_SECTION and ArUSER_DEFINED_PROFILE, give a
        // console message and no record, and the method still returns 1.
        if (type == nullptr) {
            std::cout << "Type not yet coded " << std::endl;
        } else if (text) {
            Vector sideNormal;
            getSideNormal(sideNormal, nullptr);
            *text << "Extruded Section \n"
                  << "Type " << type << "\n"
                  << "Name " << recordSafeName(name, 0) << "\n"
                  << "SideNormal " << sideNormal << "\n"
                  << "Start " << start << "\n"
                  << "End " << end << "\n"
                  << "Length " << length << "\n"
                  << "Height " << height << "\n"
                  << "Width " << width << "\n";
        }
    }
    return 1;
}
