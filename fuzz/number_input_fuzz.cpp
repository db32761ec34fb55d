// Feeds arbitrary typed texts to the numeric input rules of the dialogs.

#include "modeller/dialogs/tests/NumberInputExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    number_input_case::exercise(data, size);
    return 0;
}
