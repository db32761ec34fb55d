// Constrained re-fit, object deletion and object interrogation in the 3D window.

#include "RefitAndDeletion.h"

#include "PipeCutting.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/entities/FittingFrontEnd.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/BendObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/DishedEndObject.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/primitives/SphereObject.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QApplication>
#include <QTreeWidget>

#include <iostream>
#include <string>

namespace {

// Where a failed deletion is reported in the kernel's error report.
constexpr const char* deletionSourcePath = "src\\ThreeDraw\\drawPoints";

void restoreOverrideCursor()
{
    if (QApplication::instance() != nullptr && QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

template <class Kind>
bool printoutOf(ThreeDEntity* object, std::string& text)
{
    auto* kind = dynamic_cast<Kind*>(object);
    if (kind == nullptr) return false;
    text = kind->csvPrintout(true);
    return true;
}

// The marker cone of a tie-in ("Tie-In_" and the tie-in's label); its label.
bool isTieInMarker(const ThreeDEntity* object, std::string& label)
{
    static const std::string prefix = "Tie-In_";
    const char* name = object != nullptr ? object->getName() : nullptr;
    if (name == nullptr || object->getType() != ArCONE) return false;
    const std::string text(name);
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    label = text.substr(prefix.size());
    return true;
}

}  // namespace

std::string objectPrintoutText(ThreeDEntity* object)
{
    if (object == nullptr) return {};
    std::string text;
    // The kinds that write their printout as text; any other fills the
    // Object Info page alone.
    if (printoutOf<PipeObject>(object, text) || printoutOf<BendObject>(object, text) ||
        printoutOf<ConeObject>(object, text) || printoutOf<PlaneObject>(object, text) ||
        printoutOf<SphereObject>(object, text) || printoutOf<DishedEndObject>(object, text) ||
        printoutOf<PointObject>(object, text) || printoutOf<ExtrudedSection>(object, text) ||
        printoutOf<StandardComponent>(object, text))
        return text;
    object->getCsvPrintout(1);
    return {};
}

int threeDrawClass_c::refitObject(int fitType, int mode)
{
    if (isSingle()) {
        showMessage("Invalid operation on a standalone scan", 0);
        return 0;
    }
    clearHighlights();
    showStatusMessage(refitPromptText);
    ThreeDEntity* object = pickObject(fitType, nullptr);
    if (object == nullptr) {
        showStatusMessage(refitNothingText);
        return 0;
    }
    object->setHighlightedRecursive(1);
    redrawHighlighted();
    const int result = mode == 0 ? ModellingControlFunctions::fitWithReferenceOrientation(object)
                                 : ModellingControlFunctions::refitWithConstraints(object);
    clearHighlights();
    restoreOverrideCursor();
    if (result == 1) {
        showStatusMessage(refitDoneText);
        return 1;
    }
    // A step the user cancelled was told by the step itself.
    if (result == 0) showMessage(refitFailedText, 0);
    return 0;
}

int threeDrawClass_c::deleteObject(int fitType, bool prompt)
{
    const bool sectionsOnly = fitType == anySectionFitType;
    clearHighlights();
    if (prompt) showStatusMessage(deletePromptText);
    ThreeDEntity* object = nullptr;
    for (;;) {
        object = pickObject(sectionsOnly ? 0 : fitType, nullptr);
        if (object == nullptr) {
            clearHighlights();
            showStatusMessage(deleteCancelledText);
            return 0;
        }
        if (!sectionsOnly || isStraightSectionType(object->getType())) break;
        showStatusMessage(deleteNotSectionText);
        QApplication::beep();
    }
    object->setHighlightedRecursive(1);
    redrawHighlighted();

    // A tie-in's red cone stands for a tie-in of the window's annotations:
    // the tie-in goes with it, or it would bring the cone back.
    std::string tieInLabel;
    const bool tieIn = isTieInMarker(object, tieInLabel);
    // A section's members stay where the section was; then the object goes
    // from the tree and the kernel. The kernel is checked before anything
    // is moved, so that a refusal leaves the model as it was.
    const bool section = isStraightSectionType(object->getType());
    const outcome result = runSolidApi(
        [&](outcome&) {
            kernel_check_fail("api_delete_object");
            if (section) {
                RotVkNode* node = object->getHostNode();
                ThreeDEntity* parent = object->getParentEntity();
                for (ThreeDEntity* member : listElements(object->getChildren()))
                    member->reparent(node, parent, nullptr);
            }
            delete object;
        },
        ApiLocation{deletionSourcePath, __LINE__});
    if (!result.ok()) {
        clearHighlights();
        redrawAndRefreshViews();
        showStatusMessage(deleteFailedText);
        return 0;
    }
    if (tieIn) {
        auto* model = dynamic_cast<threeDrawMulti_c*>(this);
        if (model != nullptr && model->hasAnnotationStore())
            model->getAnnotationStore()->removeTieIn(tieInLabel);
    }
    redrawAndRefreshViews();
    showStatusMessage(deleteDoneText);
    return 1;
}

void threeDrawClass_c::interrogateObject(int fitType)
{
    cancelPickMode();
    clearHighlights();
    showStatusMessage(interrogatePromptText);
    ThreeDEntity* object = pickObject(fitType, nullptr);
    if (object == nullptr) {
        showStatusMessage(interrogateCancelledText);
        return;
    }
    object->setHighlightedRecursive(1);
    // Objects under the mouse are highlighted while the information shows:
    // the pick's colour-id picture stays for the hover look-ups.
    if (oglClass != nullptr) oglClass->setMouseTracking(true);
    redrawHighlighted();
    if (isModellingControlShown() && object->getHostNode() != nullptr) {
        object->getHostNode()->showInModellingControl();
        EntityListViewItem* item = object->getTreeItem();
        if (item != nullptr && item->treeWidget() != nullptr) item->treeWidget()->setCurrentItem(item);
    }
    const std::string text = objectPrintoutText(object);
    if (!text.empty()) showInformation(text);
    showStatusMessage("Done.");
    clearHighlights();
}
