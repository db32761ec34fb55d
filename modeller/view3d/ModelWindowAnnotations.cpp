// What the window's commands ask of a model window's annotation store: a
// free name, and a point added under a name with its normal. The hooks are
// the model window's own unless the program installs others.
#include "ModelWindow.h"
#include "ThreeDrawClass.h"
#include "WindowCommands.h"

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"

#include <memory>
#include <string>

namespace {

// No annotation of the store bears the name (an empty name is never free).
bool storeNameFree(AnnotationStore& store, const char* name)
{
    if (name == nullptr || *name == '\0') return false;
    for (Annotation* a = store.firstAnnotation(); a != nullptr; a = store.nextAnnotation())
        if (a->label == name) return false;
    return true;
}

bool modelAnnotationNameFree(threeDrawClass_c* window, const char* name)
{
    AnnotationStore* store = window != nullptr ? window->getAnnotationStore() : nullptr;
    return store != nullptr && storeNameFree(*store, name);
}

// A labelled annotation without a category: its first end the point, its
// second end one unit along the normal.
bool modelAnnotationPoint(threeDrawClass_c* window, const char* name, const Vector& point, const Vector& normal)
{
    AnnotationStore* store = window != nullptr ? window->getAnnotationStore() : nullptr;
    if (store == nullptr || !storeNameFree(*store, name)) return false;
    auto annotation = std::make_unique<Annotation>(AnnotationLabelled, name, "", point, "", 0, 0, nullptr, store);
    annotation->setSecondEnd(point + normal, "", 0, 0);
    store->addAnnotation(annotation.release());
    return true;
}

}  // namespace

void installModelAnnotationHooks()
{
    WindowCommandHooks& hooks = windowCommandHooks();
    if (hooks.isAnnotationNameFree == nullptr) hooks.isAnnotationNameFree = modelAnnotationNameFree;
    if (hooks.addAnnotationPoint == nullptr) hooks.addAnnotationPoint = modelAnnotationPoint;
}
