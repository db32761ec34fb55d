#pragma once
// The program-wide "New Pipework" dialog: the name of a pipework group and
// its plant attributes (pipe diameter, rating, gasket, insulation thickness,
// piping class, service). Its fields keep their values from one use to the
// next. It runs through the prompt answerer of EntityPromptBoxes.h.

#include <map>
#include <string>

// The keys of the fields, in their order on the dialog; each field's object
// name is its key.
extern const char* const pipeworkDetailKeys[7];

// With ask: the fields are filled from the map (keys it lacks keep their
// last values) and the dialog is shown until it is cancelled (false) or
// accepted with a name that nameAccepted accepts; any other name shows
// "That name is already in use, please use a unique name" and asks again.
// Without ask the dialog is not shown: the name field takes the map's "Name"
// and the other fields are taken as they stand. On success the map holds
// every field that is not empty; true. The standards are shown as given.
bool pipeworkDetailsPromptBox(std::map<std::string, std::string>& map, const std::string& pipeStandard,
                              const std::string& flangeStandard, bool (*nameAccepted)(const std::string&, void*),
                              void* context, bool ask);
