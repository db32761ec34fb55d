#pragma once
// How objects give their display lists back: through one replaceable
// function, so that the lists go through one place. The view library
// installs the GL context's list deletion; before that nothing is deleted.

using DisplayListDeleter = void (*)(int listId);
DisplayListDeleter& displayListDeleter();
void deleteDisplayList(int listId);
