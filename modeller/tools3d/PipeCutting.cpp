/*
 * Cuts a gap out of a pipe or section between two points picked on it, and supplies the fit type
 * tests and centre line projection that the pipe end tools also use. The cut snaps both points to
 * the centre line, reduces them to a midpoint and a length, and hands these to the object's own
 * split. The split answers with the new piece, which is then entered in the tree; a null piece
 * ends the cut without a redraw of the views.
 */
#include "PipeCutting.h"

#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QApplication>

#include <memory>
#include <string>

// Both tests are inclusive ranges over the numeric order of the fit types, so a type inserted
// between the bounds is accepted without any change here.
bool isStraightSectionType(int fitType)
{
    return (fitType >= ArTBEAM && fitType <= ArUSER_DEFINED_PROFILE) ||
           (fitType >= ArUNIVERSAL_BEAM && fitType <= ArROUND_SECTION);
}

const char* cutObjectWord(int fitType)
{
    switch (fitType) {
    case ArPIPE:
        return "pipe";
    case ArSQUARE_SECTION:
    case ArUNIVERSAL_BEAM:
    case ArUNIVERSAL_COLUMN:
    case ArCHANNEL:
    case ArANGLE:
    case ArROUND_SECTION:
        return "section";
    default:
        return nullptr;
    }
}

// The general projection is not limited to the stretch between the ends. With ends at (0,0,0) and
// (10,0,0), the point (12,3,0) gives the factor 120/100 = 1.2 and so (12,0,0), which lets an end
// be extended outwards. A null object gives the point back unchanged.
Vector snapToCentreLine(Global3DEntity* object, const Vector& point)
{
    if (object == nullptr) return point;
    bool found = true;
    if (auto* cone = dynamic_cast<ConeObject*>(object)) return cone->getSnapPoint(point, found);
    if (auto* section = dynamic_cast<ExtrudedSection*>(object)) return section->getSnapPoint(point, found);
    Vector s, e;
    object->getStartPoint(s, nullptr);
    object->getEndPoint(e, nullptr);
    const Vector d = e - s;
    const double length2 = d * d;
    // Coincident ends define no direction; answering the start avoids a division by zero.
    if (!(length2 > 0)) return s;
    return s + d * (((point - s) * d) / length2);
}

bool isStandardPipe(ThreeDEntity* object)
{
    auto* g = dynamic_cast<Global3DEntity*>(object);
    return g != nullptr && g->getType() == ArPIPE && g->getKeyStringText() != nullptr;
}

int threeDrawClass_c::cutObject()
{
    clearHighlights();
    showStatusMessage("Select the object that you wish to cut.");
    // Input other than the view's is kept away while the tool runs.
    std::unique_ptr<ModalEventObject> filter;
    if (oglClass != nullptr && QCoreApplication::instance() != nullptr)
        filter = std::make_unique<ModalEventObject>(QCoreApplication::instance(), oglClass, "cutObject");

    ThreeDEntity* picked = pickObject(0, nullptr);
    if (picked == nullptr) {
        showStatusMessage("Cut cancelled.");
        return 0;
    }
    const int type = picked->getType();
    const char* word = cutObjectWord(type);
    auto* object = dynamic_cast<Global3DEntity*>(picked);
    if (word == nullptr || object == nullptr) {
        showStatusMessage("Not a pipe or section");
        return 0;
    }
    picked->setHighlightedRecursive(1);
    redrawHighlighted();

    // The picks answer their points in the object's group frame.
    Vector ends[2];
    const char* ordinal[2] = {"first", "second"};
    for (int i = 0; i < 2; ++i) {
        const std::string prompt = std::string("Select the endpoint of the ") + ordinal[i] + " new " + word + ".";
        showStatusMessage(prompt.c_str());
        Vector at;
        // The pick must answer the very same object; another pipe of the same type ends the cut
        // just as a cancelled pick does.
        if (pickObject(type, &at) != picked) {
            showStatusMessage("Cut cancelled - point must be on the object to be cut");
            return 0;
        }
        ends[i] = snapToCentreLine(object, at);
    }
    // The order of the picks does not matter: points at 2 and 5 along the axis give a midpoint of
    // 3.5 and a gap of 3 either way.
    const Vector mid = (ends[0] + ends[1]) * 0.5;
    const double gap = vectorLength(ends[0] - ends[1]);

    Global3DEntity* piece = nullptr;
    if (type == ArPIPE) {
        setActiveGroup(1, picked->getParentEntity());
        ATTRIB_CONNECT* newEnd = nullptr;
        ATTRIB_CONNECT* gapConnector = nullptr;
        piece = object->splitAt(newEnd, gapConnector, &mid, gap);
        if (piece != nullptr) piece->updateConnectorSizes();
    } else if (auto* section = dynamic_cast<ExtrudedSection*>(object)) {
        piece = section->splitAt(mid, gap);
    }
    // A split that could not be made (a gap reaching past an end) leaves the
    // object whole: nothing to keep.
    if (piece == nullptr) {
        clearHighlights();
        return 0;
    }
    if (BubbleOverlayOffer offer = bubbleOverlayOffer()) offer(piece);
    piece->createTreeItem(getRootNode());
    clearHighlights();
    redrawAndRefreshViews();
    return 1;
}
