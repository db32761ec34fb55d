#pragma once
// Commands of the Modelling Control that act on everything below one node:
// show, hide, enable or disable all objects, move clouds to the cloud
// basket, create a new group; and the key=value texts of the search.

#include "ThreeDEntity.h"

#include <map>
#include <string>

class RotVkNode;
class threeDrawClass_c;

extern "C" {
int showAllObjectsOfNode(RotVkNode* node, int recurse);
int hideAllObjectsOfNode(RotVkNode* node, int recurse);
int enableAllObjectsOfNode(RotVkNode* node, int recurse);
int disableAllObjectsOfNode(RotVkNode* node, int recurse);
int moveAllCloudsOfNodeToBasket(RotVkNode* node);
int moveUnusedCloudsOfNodeToBasket(RotVkNode* node);
void displayObjectsOfTypeOfNode(RotVkNode* node, int recurse);

// Commands of the Modelling Control window on its 3D window; a null window does nothing.
int undoInWindow(threeDrawClass_c* window);
int redoInWindow(threeDrawClass_c* window);
void moveUnusedCloudsOfModelToBasket(threeDrawClass_c* window);
void moveAllCloudsOfModelToBasket(threeDrawClass_c* window);
void deactivateAllCloudsOfModel(threeDrawClass_c* window);
int upgradeObjectsOfModel(threeDrawClass_c* window);
// Deletes every object of the holding node (clipboard or cloud basket).
int emptyHoldingNode(threeDrawClass_c* window, RotVkNode* node);
void saveSelectedGroupsOfModel(threeDrawClass_c* window);
void searchAndReplaceInModel(threeDrawClass_c* window);
}

// A new group of the kind (0 pipework, 1 equipment, 2 structure, 3
// collection) under the node; true with *made set when it was created.
bool createNewGroup(ThreeDEntity* parentGroup, int type, RotVkNode* node, int kind, ThreeDEntity** made,
                    const char* name);
// The pipework details dialog (attribute map in and out; ask: show it); true when accepted.
using PipeworkDetailsPrompt = bool (*)(AttributeMap& map, RotVkNode* node, bool ask);
PipeworkDetailsPrompt& pipeworkDetailsPrompt();
// The current task of the main window ("Pipework", "Structure" ...).
using CurrentTaskFunction = std::string (*)();
CurrentTaskFunction& currentTaskFunction();

// Space-separated key=value pieces (a backslash keeps a space or "=" in a
// field); false at the first piece that is not one key and one value.
bool parseKeyValuePairs(const std::string& text, std::map<std::string, std::string>& out);

// Installs the node and entity submenu actions into the menu dispatch.
void installNodeMenuActions();
