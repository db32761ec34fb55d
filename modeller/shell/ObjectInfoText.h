#pragma once
// The "Object Info" page as the model's objects use it, without the widgets:
// the components browser fills these slots when it is linked (shell's link
// options keep it in every program). Nothing happens while no browser exists.

#include "core/SeamStatus.h"

#include <string>

struct ObjectInfoHooks {
    void (*show)(const std::string& text, bool show) = nullptr;
    void (*clearFor)(const void* object) = nullptr;
    SeamMembers members() const { return {SEAM_MEMBER(show), SEAM_MEMBER(clearFor)}; }
};
static_assert(sizeof(ObjectInfoHooks) == 2 * sizeof(void (*)()), "a new slot is listed in members()");

ObjectInfoHooks& objectInfoHooks();

// The page filled with the text's rows; with show, brought to the front.
void showObjectInfoText(const std::string& text, bool show);
// The page emptied when one of its rows is about the object.
void clearObjectInfoFor(const void* object);
