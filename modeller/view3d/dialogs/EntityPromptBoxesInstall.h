#pragma once
// The prompt boxes the modelled objects ask through (entityPrompts): the
// program's dialogs in their slots. The start-up installs them; so does a
// test program that answers the real dialogs.

void installEntityPromptBoxes();
