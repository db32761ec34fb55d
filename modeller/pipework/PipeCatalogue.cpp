// The catalogue pipe: an empty body placed from start to end that carries
// only its key string and end connectors. Every catalogue pipe of one
// outside diameter draws the one reference pipe of that diameter (a unit
// cylinder along x in the model's "Reference" group) stretched to its length.
#include "PipeObject.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include "core/KeyValueText.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr const char* sourcePath = "src\\Objects\\pipeObject";

// The model's reference pipe named after the diameter text, made once per
// model node together with the "Reference" group when that is missing; its
// body is faceted by the window that draws it.
void ensureReferencePipe(ModelDocument* document, threeDrawClass_c* window, const std::string& referenceName,
                         double diameter, const char* keyString)
{
    RotVkNode* model = document ? document->getRootNode() : nullptr;
    if (model == nullptr || model->findDisplayList(referenceName) != 0)
        return;
    ThreeDEntity* group = model->getReferenceGroup();
    if (group == nullptr) {
        auto* made = new GenericGroupObjectL(model, nullptr, 0, ArREFERENCE_GROUP, "Reference", GbGROUP);
        made->deselect();
        model->getObjectList().addTail(made);
        document->rollBackHistoryState(1);
        group = model->getReferenceGroup();
        if (group == nullptr)
            group = made;
    }
    auto* reference = new PipeObject(Vector(0, 0, 0), Vector(1, 0, 0), diameter / 2.0, model);
    reference->setName(referenceName.c_str());
    reference->setParentEntity(group);
    group->getChildren().addTail(reference);
    if (BODY* body = reference->getBody()) {
        if (body->transform()) {
            const outcome o = api_remove_transf(body);
            if (!o.ok())
                reportApiError(o.error_number(), sourcePath, __LINE__);
        }
        reference->setKeyStringText(keyString);
        const int id = windowNewFacetListId(window);
        if (id > 0)
            windowFacetBody(window, body, id);
        reference->setFacetListId(-id);
        if (body->transform())
            showMessage("Warning Reference Object With Transform", 0);
        if (id > 0)
            model->getDisplayLists()[referenceName] = id;
    }
    document->rollBackHistoryState(1);
}

}  // namespace

PipeObject::PipeObject(const Vector* start, const Vector* end, const Vector* orientation, double radius,
                       RotVkNode* node, const char* name, ThreeDEntity* parent, const char* keyString)
    : Global3DEntity(node, parent)
{
    (void)radius;  // the radius is half the catalogue diameter "da"
    fitType = ArPIPE;
    if (start == nullptr || end == nullptr)
        return;
    std::map<std::string, std::string> pairs;
    std::string referenceName;
    double diameter = 0.0;
    if (keyString && splitKeyValuePairs(keyString, pairs)) {
        const auto it = pairs.find("da");
        if (it != pairs.end()) {
            referenceName = it->second;
            diameter = std::atof(it->second.c_str());
        }
    }
    ensureReferencePipe(hostDocument(node), hostWindow(node), referenceName, diameter, keyString);
    const Vector roll = orientation ? *orientation : *start + perpendicularVector(unitVector(*end - *start));
    BODY* made = nullptr;
    const outcome o = api_make_cyl_placeholder(*start, *end, roll, diameter / 2.0, made);
    if (!o.ok() || made == nullptr) {
        reportApiError(o.error_number(), sourcePath, __LINE__);
        return;
    }
    body = made;
    setKeyStringText(keyString);
    centrelineLength = static_cast<float>(vectorLength(*start - *end));
    addDefaultConnectors();
    if (name)
        setName(name);
    refreshTransformCache();
    writeNodePointer();
}
