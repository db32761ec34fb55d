// The plane as the user and the exports see it: its information text, its
// rows of the components browser's Object Info page and its records in the
// MicroStation, DDP, visiPlan/SCAD and plant-design exports.

#include "PlaneObject.h"
#include "BodyGeometry.h"

#include "PrimitivePrintouts.h"
#include "QuorbelMacroWriters.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/PlaneWriters.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "kernel/Construction.h"
#include "kernel/Topology.h"
#include "scan/regions/BoundaryPoint.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// Turns the plane into text for the user and into records for whichever export formats are
// switched on. The two printouts share one recipe: normal and root point under the printing
// transform, then distance and thickness as formatted lengths. exportMacro gathers the outer
// outline and the holes in the root node's frame once, then passes them to one block per format,
// and several blocks may run in one call. The last block alters the outer points in place, so it
// has to stay behind the others.
constexpr const char* sourcePath = "src\\Objects\\planeObject";

// Whether the kernel calls the loop external; an error is logged and the
// loop then counts as a hole.
bool isExternal(LOOP* loop)
{
    // Used only where holes are sent over the CAD link; the other formats tell holes apart by
    // comparing with the outer loop.
    logical external = FALSE;
    const outcome o = api_loop_external(loop, &external);
    if (!o.ok()) {
        reportApiError(o.error_number(), sourcePath, __LINE__);
        return false;
    }
    return external != FALSE;
}

// The two lists run in parallel, one radius for each point, and must keep the same length.
struct Outline {
    std::vector<Vector> points;
    std::vector<float> radii;
};

}  // namespace

std::string PlaneObject::informationText(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector n, r;
    getNormal(n, T ? &*T : nullptr);
    getRootPoint(r, T ? &*T : nullptr);
    // Each length is copied out before the next one is formatted.
    const std::string distance = filterUnits(dotProduct(r, n), true);
    const std::string thickness = filterUnits(getThickness(), true);
    std::string text = informationEntry(4, getName() ? getName() : "", n.x, n.y, n.z, distance.c_str(),
                                        thickness.c_str()) +
                       informationFrameSentence();
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int PlaneObject::getInformation(int show)
{
    // The text itself is dropped; only the message box, if asked for, remains as the result.
    informationText(show != 0);
    return 1;
}

std::string PlaneObject::csvPrintout(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector n, r;
    getNormal(n, T ? &*T : nullptr);
    getRootPoint(r, T ? &*T : nullptr);
    // Each length is copied out of the formatter's one buffer before the
    // next is formatted (the normal's rows fill it too).
    const std::string distance = filterUnits(dotProduct(r, n), true);
    const std::string thickness = filterUnits(getThickness(), true);
    std::string text = std::string("Name,130,") + (getName() ? getName() : "") + ",Type,130,PLANE" +
                       formatObjectPosition(*this, n, "Normal", kPositionCsv) + ",Distance,131," + distance +
                       ",Thickness,131," + thickness +
                       csvClosingRows(body != nullptr && body->transform() != nullptr);
    // Called whatever show says; the flag is passed on, unlike in informationText, which tests it
    // itself.
    showObjectInfoText(text, show);
    return text;
}

int PlaneObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}

int PlaneObject::exportMacro()
{
    // A 0 means that nothing was written for this plane, because it is not selected or its
    // component takes care of it.
    if (!isSelected())
        return 0;
    MacroExportState& s = macroExportState();
    if (bodygeometry::leftToStandardComponent(*this))
        return 0;  // the component writes its group
    const ModelDocument* document = hostDocument(getHostNode());
    // Leads from the plane to the root node, so everything exported shares one frame. The outer
    // points get it inside getVertices, while the holes get it point by point in outlineOf.
    const SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    Vector N;
    getNormal(N, &T);
    const double H = getThickness();
    int count = 0;
    float* outerRadii = nullptr;
    std::unique_ptr<BoundaryPoint[]> outer(getVertices(count, outerRadii, &T));
    // Takes over the radii array at once. The raw pointer is still used for the panel at the end,
    // so this owner has to last for the whole method.
    std::unique_ptr<float[]> outerRadiiOwned(outerRadii);
    std::vector<Vector> outerPoints(count);
    for (int i = 0; i < count; ++i)
        outerPoints[i] = outer[i].position;

    // Every loop of the reference face but the outer one is a hole,
    // wherever it stands in the face's loop list.
    FACE* face = getReferenceFace();
    LOOP* outerLoop = getOuterLoop(nullptr);
    auto outlineOf = [&](LOOP* loop, bool clockwise) {
        Outline o;
        BoundaryPoint* points = nullptr;
        float* radii = nullptr;
        const int n = loopOutline(loop, points, radii, clockwise);
        for (int i = 0; i < n; ++i) {
            const SPAposition p = SPAposition(points[i].position.x, points[i].position.y, points[i].position.z) * T;
            // loopOutline gives body coordinates, so the transform is applied here; missing radii
            // become 0 to keep both lists equally long.
            o.points.emplace_back(p.x(), p.y(), p.z());
            o.radii.push_back(radii ? radii[i] : 0.0f);
        }
        delete[] points;
        delete[] radii;
        return o;
    };
    std::vector<LOOP*> holes;
    // Counts the outer loop too, so 1 means a plane without holes.
    int loopCount = 0;
    for (LOOP* loop = face ? face->loop() : nullptr; loop; loop = loop->next()) {
        ++loopCount;
        if (loop != outerLoop)
            holes.push_back(loop);
    }
    const std::string name = getName() ? getName() : "";

    if (s.microStation && s.exportTextStream)
        *s.exportTextStream << "\t MbeSendCommand \"ACTIVE LEVEL 5\"\n\t MbeSendCommand \"ACTIVE COLOR 1\"\n";

    if ((s.ascii || s.obj) && s.exportTextStream) {
        std::vector<Vector> all = outerPoints;
        // All outlines go into one array with the outer one first, and sizes tells where each
        // ends: a rectangle with a triangular hole gives 7 points and the sizes 4 and 3.
        std::vector<int> sizes{count};
        for (LOOP* hole : holes) {
            const Outline o = outlineOf(hole, true);
            all.insert(all.end(), o.points.begin(), o.points.end());
            sizes.push_back(static_cast<int>(o.points.size()));
        }
        writeScadPlate(*s.exportTextStream, nextExportElementName(), N, H, all.data(), sizes.data(),
                       static_cast<int>(sizes.size()), 0);
    }

    if (s.microStation) {
        if (s.exportTextStream)
            writeBasicShape(*s.exportTextStream, N, H, outerPoints.data(), count);
        if (loopCount == 1) {
            sendPlaneToCad(N, H, outerPoints.data(), count);
        } else {
            // At most nine holes and 10000 hole points go over the link.
            std::vector<Vector> holePoints;
            std::vector<int> holeSizes;
            int walked = 0;
            for (LOOP* loop = face ? face->loop() : nullptr; loop && walked < 10; loop = loop->next(), ++walked) {
                if (isExternal(loop) || holeSizes.size() >= 9)
                    continue;
                const Outline o = outlineOf(loop, true);
                // Cannot go below zero, as no more than the remaining room is ever added. With
                // 9990 points stored, a hole of 25 is cut to its first 10. The shortened size is
                // recorded, so the sizes still add up to the number of points sent.
                const size_t room = 10000 - holePoints.size();
                const size_t taken = std::min(room, o.points.size());
                holePoints.insert(holePoints.end(), o.points.begin(), o.points.begin() + taken);
                holeSizes.push_back(static_cast<int>(taken));
            }
            sendPlaneNegToCad(N, H, outerPoints.data(), count, static_cast<int>(holeSizes.size()), holeSizes.data(),
                              static_cast<int>(holePoints.size()), holePoints.data());
        }
    }

    if (s.ddp) {
        // The format's own file comes first, the common text stream second; with neither, the
        // block writes nothing.
        if (std::ostream* out = s.ddpFile ? s.ddpFile : s.exportTextStream) {
            // The element numbers run on as before, but the plane keeps the
            // user's name: the next save would lose it otherwise.
            nextExportElementName();
            const bool hasHoles = loopCount > 1;
            writeDdpPlane(*out, nextExportElementName(), N, H, outerPoints.data(), count, hasHoles);
            if (hasHoles) {
                std::cout << " outer loop  " << static_cast<const void*>(face ? face->loop() : nullptr) << std::endl;
                for (LOOP* hole : holes) {
                    std::cout << " inner Loop " << static_cast<const void*>(hole) << std::endl;
                    Outline o = outlineOf(hole, false);
                    if (o.points.empty())
                        continue;
                    // The hole body starts 0.005 out along the normal and is 0.01 deeper than the
                    // plate. Measured back against the normal, a plate of 0.2 gets a 0.21 cutter
                    // that sticks out 0.005 on both sides, so no faces coincide.
                    for (Vector& p : o.points)
                        p = p + N * 0.005;
                    writeDdpPlane(*out, "", N, H + 0.01, o.points.data(), static_cast<int>(o.points.size()), false);
                }
                // Written once after all the holes, and only when the plane record was announced
                // with holes, so that the two stay paired even if a hole's outline came out empty.
                writeEndNegative(*out);
            }
        }
    }

    if (s.macro) {
        // Tested before any panel is put together, though the formats above have already written
        // their output by then.
        if (s.depth < 3)
            throwWrongQuorbelLevel(name.c_str());
        std::vector<Outline> inner;
        for (LOOP* hole : holes) {
            Outline o = outlineOf(hole, true);
            // Empty outlines are skipped, so the panel never gets a loop without points.
            if (o.points.empty())
                continue;
            for (Vector& p : o.points)
                p = p + N * 0.005;
            reflectFilletVertices(o.points.data(), o.radii.data(), static_cast<int>(o.points.size()));
            inner.push_back(std::move(o));
        }
        std::vector<PanelLoop> loops;
        // Each PanelLoop only borrows pointers into inner, so inner must stay alive and unchanged
        // until the panel has been written.
        for (const Outline& o : inner)
            loops.push_back(PanelLoop{static_cast<int>(o.points.size()), o.points.data(), o.radii.data()});
        // Alters the outer points in place, and so comes only after the other formats have used
        // them. The holes are worked on in copies made for this block.
        reflectFilletVertices(outerPoints.data(), outerRadii, count);
        writeQuorbelPanel(name.c_str(), N, H, outerPoints.data(), count, outerRadii, loops);
    }
    // Also the result when no format is switched on; it says that the plane was handled, not that
    // a record was written.
    return 1;
}
