#pragma once
// The plant attributes of a group: their stored text on the group node, the
// operations that read single attributes (rating, insulation, gasket) and the
// block of numbered PDS attribute lines that the PDS record writers append
// to every record of the group's objects.
//
// Stored text: key "," value "," for every entry in key order. A comma or a
// backslash that would end a field inside a key or a value is escaped with a
// backslash, so values such as "Steam, low pressure" or "C:\dir\" come back
// whole; texts written before escaping existed (no backslash before a comma)
// read as they always did.

#include "ThreeDEntity.h"

#include <string>

class GenericGroupObjectL;

// The stored text of a map (no length limit applied here).
std::string composeGroupAttributeText(const AttributeMap& map);
// The map of a stored text: pairs of fields, the first occurrence of a key
// wins, an unpaired last field is dropped.
AttributeMap parseGroupAttributeText(const std::string& text);

// Writes the map to the group node's key string. A text longer than the key
// string holds is refused with a message (nothing is cut): false, the stored
// text unchanged. False as well when the group has no node or the kernel refused.
bool storeGroupAttributes(GenericGroupObjectL& group, const AttributeMap& map);
// The stored map with "Name" supplied from the group's name when missing.
AttributeMap readGroupAttributes(GenericGroupObjectL& group);

// The group's pipework test: the key "PipeD" is present, whatever its value.
bool groupHasPipeDiameter(ThreeDEntity& group);
// Adds ("m_rt", rating) to an object's properties when the group's "Rating"
// is neither empty nor "Unspecified" and the properties hold no "m_rt" yet
// (the map keeps one value per key: an object's own rating stays). True.
bool addGroupRating(ThreeDEntity& group, AttributeMap& properties);
// 1.0 when "InsThick" is exactly "Yes", else 0.0.
double groupInsulationThickness(ThreeDEntity& group);
// "Gasket" as a number (0 when not one), at most 0.5; 0.0 without the key.
double groupGasketThickness(ThreeDEntity& group);

// Fills the plant attribute table from the group's attributes and rebuilds
// the PDS attribute block (lines "2023 ", "2058 ", "2053 ", "2040 ",
// "2170 SERVICE"/"2171 ", "2050 ", in key order of their attributes).
void initialiseGroupAttributes(ThreeDEntity& group);
// The block the last initialiseGroupAttributes built.
const std::string& pdsGroupAttributeBlock();
// Appends the current PDS attribute block to text.
void appendPdsGroupAttributes(std::string& text);

// The Object Info rows of a group (label, code 130, value), handed to the
// Object Info page and returned. positionRow is the row the window's
// position formatter made of the group's translation ("Position,130,..."),
// with or without commas around it.
std::string groupCsvPrintout(GenericGroupObjectL& group, bool show, const std::string& positionRow);
