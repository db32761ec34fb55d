// A fitted flange: a short solid cylinder on a pipe. It is a pipe in every
// respect but its fit type, keyword, copy and export; the constructor from
// picks trims the pipe to the flange face nearer the pipe's old end.
#include "PipeObject.h"
#include "modeller/primitives/BodyGeometry.h"
#include "StandardComponent.h"

#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/PipeWriters.h"
#include "modeller/primitives/PrimitivePrintouts.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/primitives/QuorbelMacroWriters.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include "core/PlaneLineGeometry.h"

#include <cmath>
#include <ostream>
#include <sstream>

namespace {

constexpr const char* sourcePath = "src\\Objects\\flangeObject";

Vector toVector(const SPAunit_vector& p) { return Vector(p.x(), p.y(), p.z()); }
SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }

}  // namespace

FlangeObject::FlangeObject(const Vector& start, const Vector& end, double radius, RotVkNode* node)
    : PipeObject(start, end, radius, node)
{
    fitType = ArFLANGE;
    if (body)
        writeNodePointer();
}

// Takes the axis from the pipe, the radius from the rim point and the two faces from the picked
// points projected on the axis. If pipeEntity is null, is no pipe or has no body, the flange is
// left without a body and nothing is trimmed.
FlangeObject::FlangeObject(Global3DEntity* pipeEntity, const Vector& rim, const Vector& face1, const Vector& face2)
    : PipeObject(static_cast<BODY*>(nullptr), pipeEntity ? pipeEntity->getHostNode() : nullptr)
{
    fitType = ArFLANGE;
    auto* pipe = dynamic_cast<PipeObject*>(pipeEntity);
    if (pipe == nullptr || pipe->getBody() == nullptr)
        return;
    Vector S, E;
    pipe->getStartPoint(S, nullptr);
    pipe->getEndPoint(E, nullptr);
    const double a = vectorLength(S - E);
    // A pipe of no length has no axis to put the flange on: the flange stays
    // empty and the pipe as it was.
    if (!(a > 1e-9))
        return;
    const Vector d = unitVector(E - S);
    const double b = vectorLength(S - rim), c = vectorLength(E - rim);
    // Law of cosines: t is how far along the axis from S the rim point projects, and the radius
    // follows by Pythagoras. With S at 0,0,0, E at 10,0,0 and rim at 4,3,0, b squared is 25, c
    // squared 45 and a 10, so t is 80 / 20 = 4 and r is the root of 25 - 16, which is 3.
    const double t = (b * b + a * a - c * c) / (2.0 * a);
    // Rounding can leave b^2 - t^2 a hair below zero for a rim point on the axis.
    const double squared = b * b - t * t;
    const double r = squared > 0.0 ? std::sqrt(squared) : 0.0;
    // The plane stands square to the axis through the picked point, so only the pick's position
    // along the pipe matters, not its distance from the axis.
    const Vector P1 = intersectSegmentWithPlane(S, E, d, d * face1);
    const Vector P2 = intersectSegmentWithPlane(S, E, d, d * face2);
    // A cylinder needs both a radius and a thickness; a rim point on the axis or two picks in one
    // plane leave the body null, which is reported below.
    if (r > 0.0 && vectorLength(P2 - P1) > 1e-9) {
        body = makeCylinder(asPosition(P1), asPosition(P2), r);
        if (body)
            addDefaultConnectors();
    }
    if (body == nullptr)
        reportApiError(0, sourcePath, __LINE__);
    const double dS1 = vectorLength(S - P1), dE1 = vectorLength(E - P1);
    const double dE2 = vectorLength(E - P2), dS2 = vectorLength(S - P2);
    // P1 decides which end of the pipe is moved, and that end goes to whichever face lies nearer
    // to it. On a pipe from 0 to 100 with faces at 90 and 95, dS1 is 90 and dE1 is 10, so the end
    // moves; dE2 is 5, so it moves to 95. With P1 exactly halfway, the start is moved.
    if (dS1 > dE1)
        pipe->setEndPoint(dE1 <= dE2 ? P1 : P2);
    else
        pipe->setStartPoint(dS1 <= dS2 ? P1 : P2);
    if (body)
        writeNodePointer();
}

// Returns 0 when the flange is not selected or a component writes it, else 1. The format flags are
// tested one by one, so a single call can write several formats.
int FlangeObject::exportMacro()
{
    if (!isSelected())
        return 0;
    MacroExportState& s = macroExportState();
    if (bodygeometry::leftToStandardComponent(*this))
        return 0;  // the component writes its group
    const ModelDocument* document = hostDocument(getHostNode());
    const SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    Vector start, end;
    getStartPoint(start, &T);
    getEndPoint(end, &T);
    const double r = getRadius();
    const std::string name = getName() ? getName() : "";
    // Fallback normals for a body whose end faces are not found.
    Vector n1(0, 0, -1), n2(0, 0, 1);
    if (FACE* f = getFirstEndFace())
        n1 = toVector(planeFaceNormal(f));
    if (FACE* f = getSecondEndFace())
        n2 = toVector(planeFaceNormal(f));
    if (s.ascii && s.exportTextStream)
        writeAsciiFlange(*s.exportTextStream, nextExportElementName(), start, end, r);
    if (s.microStation && s.exportTextStream)
        writeBasicCylinder(*s.exportTextStream, start, end, r);
    // The format's own file is preferred; the shared text stream is used only when that file is
    // not set.
    if (s.ddp)
        if (std::ostream* out = s.ddpFile ? s.ddpFile : s.exportTextStream)
            writeDdpPipe(*out, nextExportElementName(), start, end, r, perpendicularVector(unitVector(end - start)),
                         n1, n2);
    if (s.macro) {
        // The level is checked before anything is written, so a wrong depth does not use up an
        // element name.
        if (s.depth < 3)
            throwWrongQuorbelLevel(name.c_str());
        writeQuorbelCylinder(nextExportElementName().c_str(), start, end, r);
    }
    // The listing gets the end points in the flange's own frame, unlike the formats above, which
    // get them in the root node's frame.
    if (s.obj && s.exportTextStream) {
        Vector ls, le;
        getStartPoint(ls, nullptr);
        getEndPoint(le, nullptr);
        writeListingCylinder(*s.exportTextStream, "Flange", name, ls, le, r);
    }
    return 1;
}

std::string FlangeObject::informationText(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    // Points into T, so T has to live as long as t is used; null means the points are taken
    // untransformed.
    const SPAtransf* t = T ? &*T : nullptr;
    Vector s, e;
    getStartPoint(s, t);
    getEndPoint(e, t);
    // A flange of no length has no direction to normalise, so a default vector is printed instead.
    const Vector d = vectorLength(e - s) > 0.0 ? unitVector(e - s) : Vector();
    const int flags = kPositionWorld | kPositionHtml;
    const std::string diameter = filterUnits(2.0 * getRadius(), true);
    const std::string thickness = filterUnits(vectorLength(e - s), true);
    const std::string start = formatObjectPosition(*this, s, "", flags);
    const std::string end = formatObjectPosition(*this, e, "", flags);
    const std::string unit = lengthUnitName();
    // The arguments are passed in the order that entry 9 expects; changing the order here means
    // changing the entry's text as well. The c_str pointers refer to the named strings above,
    // which outlive the call.
    std::string text = informationEntry(9, getName() ? getName() : "", diameter.c_str(), thickness.c_str(), d.x, d.y,
                                        d.z, start.c_str(), unit.c_str(), end.c_str(), unit.c_str()) +
                       informationFrameSentence();
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int FlangeObject::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

// Builds one line of label, number and value triples. The components of a vector are parted by
// spaces, so that each vector stays a single comma-separated value. A flange of radius 50 from
// 0,0,0 to 0,0,20 gives Diameter 100, Thickness 20 and Direction "0 0 1".
std::string FlangeObject::csvPrintout(bool worldFrame)
{
    Vector s, e;
    if (worldFrame) {
        const SPAtransf T = getTransfToWorld(this, getHostNode(), true);
        getStartPoint(s, &T);
        getEndPoint(e, &T);
    } else {
        getStartPoint(s, nullptr);
        getEndPoint(e, nullptr);
    }
    const Vector d = vectorLength(e - s) > 0.0 ? unitVector(e - s) : Vector();
    std::ostringstream out;
    out << "Name,130," << (getName() ? getName() : "") << ",Type,130,FLANGE"
        << ",Diameter,131," << 2.0 * getRadius() << ",Thickness,131," << vectorLength(e - s) << ",Direction,132,"
        << d.x << " " << d.y << " " << d.z << ",Start,132," << s.x << " " << s.y << " " << s.z << ",End,132," << e.x
        << " " << e.y << " " << e.z << ",Transform,130," << (body && body->transform() ? "Yes" : "No") << ", ,130,"
        << (worldFrame ? "World Frame" : "Local Frame");
    return out.str();
}

int FlangeObject::getCsvPrintout(int show)
{
    // The frame comes from the print setting, while show only decides how the text is presented.
    showObjectInfoText(csvPrintout(printsInWorldFrame()), show != 0);
    return 1;
}
