#pragma once
// The connection-point texts of the AutoPlant export for catalogue flanges,
// valves, tees and reducers. Each holds the placeholders "%0", "%1", ...
// where the export puts the component's connection points; lengths are in
// the export's unit, the size texts are the component's.

#include <string>

class ForgeComponent;

// Empty for a null component.
std::string getFlangeCodeText(const ForgeComponent* component);
std::string getValveCodeText(const ForgeComponent* component);
std::string getTeeCodeText(const ForgeComponent* component);
std::string getReducerCodeText(const ForgeComponent* component);
