#pragma once
// A fresh kernel with the program's classes registered, a known cipher key,
// the run log in a file of the test's own and the message box answered here.

#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_FLOORPLANPTR.h"
#include "modeller/solids/ATTRIB_FT.h"
#include "modeller/solids/ATTRIB_GIFIMAGE.h"
#include "modeller/solids/ATTRIB_IDD.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_LABEL.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/ATTRIB_SUBMASK.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SolidRegistry.h"

#include "kernel/ApiBracket.h"
#include "kernel/Construction.h"
#include "kernel/History.h"
#include "kernel/KernelFile.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The three sinks every class is written through.
enum class FileForm {
    Text,
    Binary,
    Interface
};
const char* formName(FileForm form);
inline const FileForm allForms[] = {FileForm::Text, FileForm::Binary, FileForm::Interface};

// Saves list in form, each direction in one cipher chain as the model files do.
std::string saveList(const ENTITY_LIST& list, FileForm form);
// Restores data; the outcome of the restore.
outcome restoreList(const std::string& data, FileForm form, ENTITY_LIST& out);
// Save and restore; fails the test when either fails.
ENTITY_LIST roundTrip(const ENTITY_LIST& list, FileForm form);

// The tokens of the first text record whose identifier is id (without the
// identifier and the terminator); empty when there is none. Strings must
// hold no blanks.
std::vector<std::string> recordTokens(const std::string& text, const std::string& id);
// text with the first record of identifier id replaced by its identifier and tokens.
std::string replaceRecord(const std::string& text, const std::string& id, const std::vector<std::string>& tokens);

// Runs f inside a kernel bracket.
template <class F>
outcome inBracket(F f)
{
    return runSolidApi([&](outcome&) { f(); });
}

// A planar sheet body over the outline (one face).
BODY* polygonSheet(const std::vector<SPAposition>& pts);
// A square slab [-2, 2] x [-2, 2] x [-t, 0] with its top face first.
BODY* makeSlab(double t);
// A prism through the slab over the given outline.
BODY* makePrism(const std::vector<SPAposition>& outline, double depth);
std::vector<FACE*> facesOf(BODY* body);

// Every message the program-wide box was asked to show, with its kind.
std::vector<std::pair<std::string, int>>& shownMessages();

class SolidsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Everything written to the run log since SetUp.
    std::string runLogText();

private:
    std::string logPath_;
};

// One of each of the fourteen classes, linked the way the model links them.
struct EveryClassModel {
    AcisNode* viewpoint = nullptr;
    AcisNode* scanNode = nullptr;
    ENTITY_FLOORPLAN* plan = nullptr;
    GroupNode* group = nullptr;
    BODY* body = nullptr;
    ATTRIB_LABEL* freeLabel = nullptr;
    ENTITY_TRV* bareEntity = nullptr;
    ENTITY_LIST list;  // viewpoint, scanNode, plan, group, body, freeLabel, bareEntity
};
EveryClassModel buildEveryClass();
// Checks that restored (in the list order above) carries every field of model.
void expectSameModel(const EveryClassModel& model, const ENTITY_LIST& restored, const char* form);
// Replaces, within the record line of id, the first occurrence of from by to.
std::string editRecord(const std::string& text, const std::string& id, const std::string& from, const std::string& to);
