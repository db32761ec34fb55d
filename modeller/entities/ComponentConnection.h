#pragma once
// What connecting components needs from the catalogue and from the user:
// the user's pick of a standard pipe and the catalogue's distinct values of a dimension.
// The two choices are installed by the program (and by tests); without them
// a pick is cancelled and the catalogue knows no values.

#include <string>
#include <vector>

class Global3DEntity;
class threeDrawClass_c;

// The user picks a standard pipe for the diameter: true with the size text
// filled, false (size text left empty) when cancelled.
using StandardPipeChooser = bool (*)(threeDrawClass_c* window, std::string& sizeText, double& diameter);
StandardPipeChooser& standardPipeChooser();
bool chooseStandardPipe(threeDrawClass_c* window, std::string& sizeText, double& diameter);

// The distinct values of a dimension over the catalogue components of the
// standard, object code and size text; null when no catalogue is available.
using CatalogueDimensionValues = std::vector<std::string> (*)(const std::string& standard, int objectCode,
                                                              const std::string& dimension,
                                                              const std::string& sizeText);
CatalogueDimensionValues& catalogueDimensionValues();

// A new object made on a node, offered to the open bubble views so that they draw it.
using BubbleOverlayOffer = void (*)(Global3DEntity* object);
BubbleOverlayOffer& bubbleOverlayOffer();

// The "Standard Objects Tables" dialog of the catalogue, as the component
// commands use it; installed by the program (and by tests). Without it the
// dialog cannot be created.
struct StandardsTablesDialog {
    // 0 when the dialog exists or was made, nonzero when it cannot be.
    int (*create)() = nullptr;
    // Shows it for the categories: 0 when the user chose a component, nonzero otherwise.
    int (*show)(const std::vector<int>& categories, int lowest, int highest, const std::string& constraint,
                const std::string& sizeFilter) = nullptr;
    // The chosen component's parameter text for the parameter request.
    int (*getStandardParameters)(std::string& out, const std::string& request) = nullptr;
    // The rows that match, without waiting for a choice.
    std::vector<std::string> (*list)(const std::vector<int>& categories, const std::string& sizeFilter,
                                     const std::string& constraint) = nullptr;
};
StandardsTablesDialog& standardsTablesDialog();

// The user's pick of one component of the category: its parameter text
// (also left in out), empty when cancelled or when the dialog cannot be made.
std::string selectComponentFromStandardsTable(std::string& out, int category, const std::string& sizeFilter,
                                              const std::string& constraint, const std::string& parameters);
// The rows of the category that the size filter and constraint let through.
std::vector<std::string> selectComponentsFromStandardsTable(std::vector<std::string>& out, int category,
                                                            const std::string& constraint,
                                                            const std::string& sizeFilter);
