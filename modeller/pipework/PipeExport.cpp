// A pipe's records in the export files the export driver has open, its
// export points and ISOGEN record, and the solid that stands for it in body
// exports.

#include "PipeObject.h"
#include "ComponentCadExport.h"
#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/components/ForgeCodeTexts.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/PcfWriter.h"
#include "modeller/export/PipeWriters.h"
#include "modeller/primitives/BodyGeometry.h"
#include "modeller/primitives/QuorbelMacroWriters.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/PlaneBuilders.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/entities/EntityHost.h"

#include "kernel/Construction.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

constexpr const char* sourcePath = "src\\Objects\\pipeObject";

// A null face gives back the fallback exactly as passed, without the transform. A null transform
// leaves the normal in the coordinates the face is stored in.
Vector faceNormal(const FACE* face, const SPAtransf* transform, const Vector& fallback)
{
    if (face == nullptr)
        return fallback;
    const SPAunit_vector n = planeFaceNormal(face);
    SPAvector v(n.x(), n.y(), n.z());
    // A vector times a transform is turned and scaled but not shifted. The scale can change its
    // length, so the result is made a unit vector again before it is returned.
    if (transform)
        v = v * *transform;
    return unitVector(Vector(v.x(), v.y(), v.z()));
}

// The prefixed flag from getKeyString is dropped here, so callers see just the text. The value
// starts out empty, which is what a key that supplies nothing yields.
std::string keyText(Global3DEntity& object, const char* key)
{
    std::string value;
    bool prefixed = false;
    object.getKeyString(key, value, prefixed);
    return value;
}

}  // namespace

// The untyped pointer is cast straight to List<ThreeDEntity>, so a caller must pass exactly that
// type. A null list is accepted, adds nothing and still returns 1.
int PipeObject::collectForExport(void* list)
{
    if (list != nullptr)
        static_cast<List<ThreeDEntity>*>(list)->addTail(this);
    return 1;
}

// Fills index 0 from connector (0,0) and index 1 from connector (0,1), in the body's own
// coordinates; writePcfRecord applies the placement later. Without the first connector it returns
// false and leaves the map alone. Without the second, index 1 holds a default ExportPoint unless
// the designed length supplies a position.
bool PipeObject::collectExportPoints(ExportPointMap& map)
{
    ATTRIB_CONNECT* c0 = getConnector(0, 0);
    if (c0 == nullptr)
        return false;
    ATTRIB_CONNECT* c1 = getConnector(0, 1);
    map[0] = ExportPoint{bodygeometry::toVector(c0->getPosition()), c0->getPairNumber()};
    ExportPoint end;
    if (c1 != nullptr)
        end = ExportPoint{bodygeometry::toVector(c1->getPosition()), c1->getPairNumber()};
    // As designed, the far end lies the designed length from the first
    // connector along the pipe's own axis (its x axis for a pipe made at its
    // origin; a fitted pipe keeps the ends it was fitted with).
    if (exportsAsDesigned()) {
        // The direction comes from the real ends and the length from the design. With ends at
        // (0,0,0) and (3,0,0) and a designed length of 2.5, the far end becomes (2.5,0,0). The
        // length test keeps a zero vector out of unitVector.
        const Vector axis = c1 != nullptr ? end.position - map[0].position : Vector();
        end.position = vectorLengthSquared(axis) > 0.0
                           ? map[0].position + getDesignedLength(this) * unitVector(axis)
                           : map[0].position + Vector(getDesignedLength(this), 0.0, 0.0);
    }
    map[1] = end;
    return true;
}

// Appends to out, so text already in it survives. The points must come in body coordinates, as
// collectExportPoints leaves them, because the export transform is applied here; points already
// placed would be moved twice.
bool PipeObject::writePcfRecord(const ExportPointMap& map, std::string& out)
{
    std::string spec = getPlantAttribute("Specification");
    if (spec.empty())
        spec = "Unspecified";
    const SPAtransf T = exportTransformOf(this);
    auto placed = [&](int index) {
        const auto it = map.find(index);
        // An index absent from the map is treated as the local origin, which is then placed like
        // any other point.
        const Vector p = it != map.end() ? it->second.position : Vector();
        const SPAposition q = SPAposition(p.x, p.y, p.z) * T;
        return Vector(q.x(), q.y(), q.z());
    };
    const std::string size = keyText(*this, "sz");
    // atoi reads the leading digits of sz and gives 0 for empty or non-numeric text, so
    // nominalSizeToDn must cope with 0.
    const int dn = nominalSizeToDn(std::atoi(size.c_str()));
    const GlobalVariables* options = currentOptions();
    std::string record;
    PcfWriter::writePipe(record, placed(0), placed(1), dn, spec, size, options ? options->defaultIOUnits : 0);
    out += record;
    return true;
}

// Looks at the two objects after this pipe in the branch order and answers true for the sequence
// pipe, catalogue bend, pipe. It is not a pure query: on a match it also marks the second pipe,
// which exportMacro acts on later.
bool PipeObject::precedesCatalogueBend()
{
    const std::vector<Global3DEntity*> order = exportBranchOrder();
    std::size_t at = 0;
    while (at < order.size() && order[at] != this)
        ++at;
    // A pipe that is not in the branch order also answers true, and no other pipe gets marked.
    if (at == order.size())
        return true;
    if (at + 1 >= order.size())
        return false;
    Global3DEntity* B = order[at + 1];
    Global3DEntity* A = at + 2 < order.size() ? order[at + 2] : nullptr;
    auto* bend = dynamic_cast<StandardComponent*>(B);
    if (bend == nullptr || B->getType() != ArSTANDARD_COMPONENT || A == nullptr)
        return false;
    // Either sign is enough: the cl key reading Bend or the component's own isBend.
    if (keyText(*B, "cl") != "Bend" && !B->isBend())
        return false;
    if (A->getType() != ArPIPE)
        return false;
    if (auto* next = dynamic_cast<PipeObject*>(A))
        next->followsCatalogueBend = true;
    return true;
}

// Writes the pipe once into each format that is switched on, all from the same placed ends and
// radius. It returns 0 when the pipe is not selected or its component writes it, otherwise 1.
int PipeObject::exportMacro()
{
    if (!isSelected())
        return 0;
    MacroExportState& s = macroExportState();
    if (bodygeometry::leftToStandardComponent(*this))
        return 0;  // the component writes its group
    const ModelDocument* document = hostDocument(getHostNode());
    SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    // The branch placement replaces T for all the later sections that use it, not just for the PDS
    // file. It needs an open PDS file, a catalogue entry, the as-designed setting and a parent
    // with more than one child.
    const bool asDesignedBranch = s.pdsFile != nullptr && hasCatalogueEntry() && exportsAsDesigned() &&
                                  getParentEntity() != nullptr &&
                                  listElements(getParentEntity()->getChildren()).size() > 1;
    if (asDesignedBranch)
        T = branchPlacementOf(this);
    Vector S, E;
    // A transform passed to these getters is used instead of the body's own, so T has to carry the
    // whole placement.
    getStartPoint(S, &T);
    getEndPoint(E, &T);
    const double r = getRadius();
    // A bore of 0 stands for a pipe without an inner cylinder face, which includes catalogue
    // pipes.
    double bore = 0.0;
    if (!getBoreRadius(bore))
        bore = 0.0;
    const std::string name = getName() ? getName() : "";
    const SPAtransf* own = body && body->transform() ? &body->transform()->transform() : nullptr;
    // Two sets of normals are kept: n1 and n2 follow T for the DDP record, while localN1 and
    // localN2 follow just the body's transform for the sloped cylinder macro.
    const Vector n1 = faceNormal(getFirstEndFace(), &T, Vector(0, 0, -1));
    const Vector n2 = faceNormal(getSecondEndFace(), &T, Vector(0, 0, 1));
    const Vector localN1 = faceNormal(getFirstEndFace(), own, Vector(0, 0, -1));
    const Vector localN2 = faceNormal(getSecondEndFace(), own, Vector(0, 0, 1));

    if (s.ascii && s.exportTextStream)
        writeAsciiCylinder(*s.exportTextStream, nextExportElementName(), S, E, r);
    if (s.microStation && s.exportTextStream) {
        writeBasicCylinder(*s.exportTextStream, S, E, r);
        sendPipeToCad(S, E, r);
    }
    if (s.ddp)
        if (std::ostream* out = s.ddpFile ? s.ddpFile : s.exportTextStream)
            writeDdpPipe(*out, nextExportElementName(), S, E, r, perpendicularVector(unitVector(E - S)), n1, n2);
    if (s.pxfFile != nullptr) {
        // The mark was left by the pipe before the bend, so that pipe must be exported first. It
        // is cleared on use, or the next export would skip this pipe's text again.
        if (followsCatalogueBend) {
            followsCatalogueBend = false;
            writeJointItemsOf(this, true);
            return 1;
        }
        // Returning here also passes over the PCF, PDS, macro and listing sections below.
        if (precedesCatalogueBend())
            return 1;
        autoPlantCurrentSize() = keyText(*this, "sz");
        std::string text;
        Forge* engine = getForge();
        if (engine != nullptr && engine->writePipeText(r, text)) {
            ExportPointMap map;
            initialiseAttributes();
            if (collectExportPoints(map)) {
                std::vector<MacroPlaceholder> records;
                for (const auto& [index, point] : map)
                    records.push_back(MacroPlaceholder{index, point.position, point.connection});
                std::string filled;
                if (fillMacroPlaceholders(records, text, filled)) {
                    *s.pxfFile << filled;
                    s.pxfFile->flush();
                    writeJointItemsOf(this, true);
                }
            }
        }
    }
    if (s.pcfFile != nullptr) {
        ExportPointMap map;
        initialiseAttributes();
        if (collectExportPoints(map)) {
            std::string record;
            writePcfRecord(map, record);
            *s.pcfFile << record;
            s.pcfFile->flush();
        }
    }
    if (s.pds && s.pdsFile != nullptr)
        if (PdsPipeWriter writer = pdsPipeWriter())
            writer(*s.pdsFile, *this);
    if (s.macro) {
        // The level is checked before any macro text is written for this pipe.
        if (s.depth < 3)
            throwWrongQuorbelLevel(name.c_str());
        if (!hasCatalogueEntry()) {
            const Vector up = unitVector(bodygeometry::toVector(SPAvector(0, 1, 0) * T));
            writeQuorbelSlopedCylinder(nextExportElementName().c_str(), S, E, r, bore, up, localN1, localN2);
        } else if (s.componentExportActive) {
            writeQuorbelCylinder(nullptr, S, E, r);
        } else {
            writeQuorbelCylinder(nextExportElementName().c_str(), S, E, r);
        }
    }
    if (s.obj && s.exportTextStream) {
        // The listing takes its ends with a null transform, so they follow the body's own
        // transform and not T.
        Vector ls, le;
        getStartPoint(ls, nullptr);
        getEndPoint(le, nullptr);
        writeListingCylinder(*s.exportTextStream, "Pipe", name, ls, le, r);
    }
    return 1;
}

// A solid pipe uses the base class's body, except under a reference group, where it gives none. A
// catalogue pipe has no faces, so a new cylinder is built from its da diameter and its length.
// Null means there is nothing to export or the cylinder could not be made.
BODY* PipeObject::getExportBody()
{
    if (body == nullptr)
        return nullptr;
    if (isSolid()) {
        ThreeDEntity* parent = getParentEntity();
        if (parent != nullptr && parent->getType() == ArREFERENCE_GROUP)
            return nullptr;  // reference pipes only stand for others
        return Global3DEntity::getExportBody();
    }
    if (findKeyStringAttrib(body) == nullptr)
        return nullptr;
    double da = 0.0;
    bool prefixed = false;
    if (!getKeyReal("da", da, prefixed))
        da = 0.0;
    const double L = updateLength();
    BODY* made = nullptr;
    // The cylinder runs along local x from the origin, the same line localEnds assumes for a
    // catalogue pipe, so the pipe's transform fits it unchanged.
    outcome r = api_make_cyl_pos(0, 0, 0, L, 0, 0, da / 2.0, made);
    if (!r.ok() || made == nullptr) {
        reportApiError(r.error_number(), sourcePath, __LINE__);
        return nullptr;
    }
    // The pipe's own transform goes on first and the group's after it; swapping them would turn
    // the pipe about the wrong origin. A failed transform is reported, but the body is still
    // returned.
    r = api_transform_entity(made, getTransform());
    if (!r.ok())
        reportApiError(r.error_number(), sourcePath, __LINE__);
    // The group's placement: the first ancestor that is not an object.
    ThreeDEntity* group = getParentEntity();
    while (group != nullptr && dynamic_cast<Global3DEntity*>(group) != nullptr)
        group = group->getParentEntity();
    double G[16];
    if (group != nullptr && group->getGroupMatrix(G, false)) {
        Vector rv, tv;
        matrixToRotationTranslation(G, rv, tv);
        r = api_transform_entity(made, applyRotationTranslation(SPAvector(rv.x, rv.y, rv.z), SPAvector(tv.x, tv.y, tv.z)));
        if (!r.ok())
            reportApiError(r.error_number(), sourcePath, __LINE__);
    }
    // The copy must not point at a model node, since it is not the body of any pipe.
    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(made))
        a->setNodeAndParent(nullptr, nullptr);
    return made;
}
