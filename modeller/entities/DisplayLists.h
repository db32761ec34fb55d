#pragma once
// How objects give their display lists back: through one replaceable
// function (the GL context's list deletion by default), so that the lists
// go through one place.

using DisplayListDeleter = void (*)(int listId);
DisplayListDeleter& displayListDeleter();
void deleteDisplayList(int listId);
