#include "ThreeDrawClass.h"

#include "core/Seam.h"
#include "Options3DDialog.h"
#include "core/SeamStatus.h"

#include "ActiveThreeDrawWindow.h"
#include "ModelWindow.h"
#include "OglClass.h"
#include "ThreeDrawFrame.h"
#include "WindowPlacement.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/ModelTrace.h"
#include "modeller/model/ModellingControl.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/solids/KernelCalls.h"

#include "modeller/model/ModelRebuild.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/solids/ATTRIB_LABEL.h"
#include "modeller/shell/CommandLineSwitches.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/PyxFunctionality.h"
#include "modeller/shell/RunLog.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "core/StringCipher.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/ApiBracket.h"
#include "kernel/History.h"
#include "kernel/KernelFile.h"

#include "modeller/shell/DebugFlags.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

#include <GL/gl.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include <cctype>
#include <cstdio>
#include <cstring>

threeDrawClass_c::threeDrawClass_c()
{
    resetHistory();
    // The option record's defaults from the program's options: clipping,
    // flying sensitivity, strides and lighting (a window made without the
    // program's command object keeps the record's own defaults).
    if (pyxFnc != nullptr)
        initialiseFromOptions();
    resetSelectionPulse();
    registerThreeDrawWindow(this);
}

threeDrawClass_c::~threeDrawClass_c()
{
    // A view that outlives its window no longer reaches it.
    if (oglClass != nullptr)
        oglClass->getViewSlots() = ViewSlots();
    forgetActiveThreeDrawWindow(this);
    unregisterThreeDrawWindow(this);
    forgetPlacementWindow(this);
    forgetDropSuspension(this);
    // The options' back-up size goes back when a window closes suspended.
    restoreSuspendedBackupSize();
    closing = true;
    // What the kernel records of the tree's teardown is no undo step of any
    // window: left pending it would join the next state noted, in whichever
    // window, and undoing that would bring this model's entities back into
    // another. The teardown gets a record of its own, dropped at once; the
    // changes already pending stay with the operation they belong to.
    api_bb_begin(FALSE);
    destroyTree();
    outcome torn(0);
    api_bb_end(torn, FALSE, TRUE);
    if (modelFile != nullptr) std::fclose(modelFile);
    modelFile = nullptr;
    // The kernel's history options go back to the window's settings and
    // the states go before the stream.
    resetHistory();
    delete history;
    history = nullptr;
    destroyMenus();
    for (ThreeDEntity*& group : activeGroups) group = nullptr;
}

void threeDrawClass_c::createTree()
{
    worldView = new RotVkNode(this, nullptr, "baseNode");
    addFixedViewpoint("CloudBasket");
    addFixedViewpoint("Clipboard");
}

RotVkNode* threeDrawClass_c::addFixedViewpoint(const char* name)
{
    auto* node = new RotVkNode(this, worldView, "ViewNode");
    node->setName(name);
    node->setVisible(false);
    node->setLocked(true);
    return node;
}

void threeDrawClass_c::destroyTree()
{
    if (worldView == nullptr) return;
    viewingNode = nullptr;
    worldView->clearNode();
    delete worldView;
    worldView = nullptr;
}

RotVkNode* threeDrawClass_c::getCloudBasket() const
{
    return worldView != nullptr ? worldView->getChildNode(0) : nullptr;
}

RotVkNode* threeDrawClass_c::getClipboard() const { return worldView != nullptr ? worldView->getChildNode(1) : nullptr; }

// ---------------------------------------------------------------- lights

namespace {
// Where the record's further lighting values keep the front material's
// ambient colour and shininess, the light model's ambient colour and the
// two-sided switch.
constexpr int frontAmbientValues = 0;
constexpr int shininessValue = 8;
constexpr int modelAmbientValues = 9;
constexpr int twoSidedValue = 13;
}  // namespace

void threeDrawClass_c::setUpLights()
{
    glMaterialfv(GL_FRONT, GL_AMBIENT, lightingValues + frontAmbientValues);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, objectColour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, objectSpecular);
    // GL takes shininess in 0 to 128 only.
    glMaterialf(GL_FRONT, GL_SHININESS, std::clamp(lightingValues[shininessValue], 0.0f, 128.0f));
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, lightingValues + modelAmbientValues);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, lightingValues[twoSidedValue] != 0.0f ? GL_TRUE : GL_FALSE);
    for (int i = 0; i < 8; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        const LightRecord& record = lightTable[i];
        glLightfv(light, GL_AMBIENT, record.ambient);
        glLightfv(light, GL_DIFFUSE, record.diffuse);
        glLightfv(light, GL_SPECULAR, record.specular);
        glLightfv(light, GL_POSITION, record.position);
    }
    glEnable(GL_LIGHTING);
    for (int i = 0; i < 8; ++i) {
        const GLenum light = static_cast<GLenum>(GL_LIGHT0 + i);
        if (lightTable[i].on)
            glEnable(light);
        else
            glDisable(light);
    }
    // Half-tone drawing (a one-pixel checkerboard) for whatever enables the stipple.
    GLubyte checkerboard[128];
    for (int row = 0; row < 32; ++row)
        for (int b = 0; b < 4; ++b) checkerboard[row * 4 + b] = (row % 2 == 0) ? 0xAA : 0x55;
    glPolygonStipple(checkerboard);
}

void threeDrawClass_c::setViewpointNode(RotVkNode* node)
{
    // A model window's hooked plans follow the viewpoint.
    refreshHookedPlans();
    viewingNode = node;
    if (node != nullptr && node != worldView && node->getViewStatic() == 0) {
        std::memcpy(viewRotation, node->getRotationMatrix(), sizeof viewRotation);
        std::memcpy(viewTranslation, node->getTranslationMatrix(), sizeof viewTranslation);
    }
}

namespace {
RotVkNode* findNodeBelow(RotVkNode* node, const ENTITY* key)
{
    if (node == nullptr) return nullptr;
    if (node->getAcisNode() != nullptr && static_cast<const ENTITY*>(node->getAcisNode()) == key) return node;
    for (int i = 0; i < node->getChildCount(); ++i)
        if (RotVkNode* hit = findNodeBelow(node->getChildNode(i), key)) return hit;
    return nullptr;
}
}  // namespace

RotVkNode* threeDrawClass_c::findNode(const ENTITY* key) const
{
    if (key == nullptr) return nullptr;
    return findNodeBelow(worldView, key);
}

ThreeDEntity* threeDrawClass_c::findObjectOfEntity(const ENTITY* entity) const
{
    if (entity == nullptr || worldView == nullptr) return nullptr;
    const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(entity);
    RotVkNode* node = nullptr;
    if (attrib != nullptr) node = attrib->node == nullptr ? worldView : findNode(attrib->node);
    if (node != nullptr) return node->findObjectForEntity(entity);
    return nullptr;
}

// ---------------------------------------------------------------- history

namespace {
// One counter for the whole run: state names never repeat.
int stateNameCounter = 1;
}  // namespace

void threeDrawClass_c::noteHistoryState(int)
{
    if (history == nullptr || historyLevel < 2) return;
    // Redo states go with the next change noted; a note with nothing new
    // keeps them.
    if (pending_bulletin_board_count() > 0) history->prune_following();
    limitKeptStates();
    DELTA_STATE* state = nullptr;
    outcome result = api_note_state(state, history, TRUE);
    if (!result.ok()) {
        reportApiError(result.error_number(), "src\\ThreeDraw\\3DrawStubs", __LINE__);
        return;
    }
    // The model's operations end with either flag, so every noted state is
    // an undo step. Nothing new since a state kept by rollBackHistoryState:
    // that state ends the operation.
    DELTA_STATE* current = history->get_current_ds();
    if (state == nullptr && (current == nullptr || current == history->get_root_ds() || current->name() != nullptr)) {
        // Nothing new in the kernel; an order of the lists may be.
        if (current != nullptr && !rollingHistory) recordListOrder(current);
        updateUndoRedoSensitivity();
        return;
    }
    if (state != nullptr) forgetListOrder(state);
    char name[32];
    std::snprintf(name, sizeof name, "Last %d", stateNameCounter++);
    api_name_state(name, history);
    ++namedStates;
    recordListOrder(history->get_current_ds());
    // Undo and Redo follow every step noted, the pruned redo states included.
    updateUndoRedoSensitivity();
    modified = true;
    ++operationsSinceBackup;
    const GlobalVariables* options = currentOptions();
    const int backupSize = options != nullptr ? options->defaultBackupSize : 0;
    if (backupSize > 0 && operationsSinceBackup >= backupSize) {
        operationsSinceBackup = 0;
        // Nothing to tell for a model that has no file to copy yet.
        if (nextBackupPath().empty()) return;
        if (backupModel() == 8)
            showStatusMessage("Back-up complete.");
        else
            modelMessage("Back-up unsuccessful!\nPlease check your back-up settings ('Global Options - History Page').",
                         7);
    }
}

void threeDrawClass_c::rollBackHistoryState(int flag)
{
    if (historyLevel < 2 || history == nullptr) return;
    DELTA_STATE* state = nullptr;
    outcome result = api_note_state(state, history, TRUE);
    if (!result.ok()) {
        reportApiError(result.error_number(), "src\\ThreeDraw\\3DrawStubs", __LINE__);
        return;
    }
    if (state != nullptr) forgetListOrder(state);  // an unnamed state keeps no order
    if (flag) {
        DELTA_STATE_LIST states;
        history->list_delta_states(states);
        for (int i = 0; i < states.count(); ++i) {
            DELTA_STATE* ds = states[i];
            if (ds->name() != nullptr) break;
            if (ds == history->get_current_ds()) continue;
            history->remove(ds);
            api_delete_ds(ds);
        }
    }
    updateUndoRedoSensitivity();
}

// ---------------------------------------------------------------- settings

double threeDrawClass_c::getRegistrationThreshold(bool& angular) const
{
    angular = registrationAngular;
    return registrationThreshold;
}

void threeDrawClass_c::setRegistrationThreshold(double threshold, bool angular)
{
    registrationThreshold = threshold;
    registrationAngular = angular;
}

int threeDrawClass_c::getModelStandard(int typeCode, std::string& path) const
{
    auto it = standards.find(typeCode);
    if (it == standards.end()) return -1;
    path = it->second;
    return 1;
}

void threeDrawClass_c::setModelStandard(int typeCode, const std::string& path)
{
    // An empty name takes the type's standard away.
    if (path.empty())
        standards.erase(typeCode);
    else
        standards[typeCode] = path;
}

void threeDrawClass_c::getSystemTranslation(Vector& out, const Vector& v)
{
    if (!systemTranslationSet) {
        systemTranslation = v;
        systemTranslationSet = true;
    }
    out = systemTranslation;
}

std::string threeDrawClass_c::getModelName() const
{
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

void threeDrawClass_c::setViewFrame(const Vector& centre, const double orientation[9])
{
    frameCentre = centre;
    std::memcpy(frameOrientation, orientation, sizeof frameOrientation);
}

// ---------------------------------------------------------------- active groups, names

ThreeDEntity* threeDrawClass_c::getActiveGroup(int category) const
{
    return category >= 0 && category < activeGroupSlots ? activeGroups[category] : nullptr;
}

ThreeDEntity* threeDrawClass_c::getFirstActiveGroup() const
{
    for (ThreeDEntity* group : activeGroups)
        if (group != nullptr) return group;
    return nullptr;
}

bool threeDrawClass_c::isActiveGroup(const ThreeDEntity* entity) const
{
    if (entity == nullptr) return false;
    for (ThreeDEntity* group : activeGroups)
        if (group == entity) return true;
    return false;
}

void threeDrawClass_c::forgetActiveGroup(const ThreeDEntity* group)
{
    for (ThreeDEntity*& slot : activeGroups)
        if (slot == group) slot = nullptr;
}

void threeDrawClass_c::setActiveGroup(int category, ThreeDEntity* group)
{
    for (ThreeDEntity*& slot : activeGroups) slot = nullptr;
    if (category >= 0 && category < activeGroupSlots) activeGroups[category] = group;
}

namespace {
bool groupNamed(ThreeDEntity* entity, const char* name)
{
    if (entity == nullptr) return false;
    if (entity->hasName(name)) return true;
    for (ThreeDEntity* member : listElements(entity->getChildren()))
        if (groupNamed(member, name)) return true;
    return false;
}

// The objects of the node and of every node below it.
bool nodeHoldsName(RotVkNode* node, const char* name)
{
    if (node == nullptr) return false;
    for (ThreeDEntity* object : listElements(node->getObjectList()))
        if (groupNamed(object, name)) return true;
    for (int i = 0; i < node->getChildCount(); ++i)
        if (nodeHoldsName(node->getChildNode(i), name)) return true;
    return false;
}
}  // namespace

bool threeDrawClass_c::isNameFree(const char* name, int) const
{
    if (name == nullptr || name[0] == '\0') return false;
    return !nodeHoldsName(worldView, name);
}

// ---------------------------------------------------------------- the two kinds of window

threeDrawMulti_c::threeDrawMulti_c(bool newModel)
{
    // The standards a model starts with, as far as the catalogues hold them.
    takeDefaultStandards();
    createTree();
    // A new model finds its files afresh.
    clearSearchPathCache();
    setWindowKind(1);
    if (newModel) {
        auto* survey = new RotVkNode(this, worldView, "ViewNode");
        survey->setName("Survey");
    }
}

// ---------------------------------------------------------------- the project file

void threeDrawClass_c::loadModel(SatFileReader& reader)
{
    if (!reader.succeeded() || worldView == nullptr) return;
    // While the file's nodes are rebuilt their scans are only looked for,
    // not loaded; the window's own mode comes back afterwards.
    const int readingMode = scanReadingMode;
    scanReadingMode = 2;
    modelTree::loadNaming = 1;
    // Each kind of window builds in its own way (a model window grows its
    // tree and makes its plan, a single-scan window fills its fixed tree).
    buildFromEntityList(reader.getEntities());
    modelTree::loadNaming = 0;
    scanReadingMode = readingMode;
    FILE* file = reader.takeFile();
    if (file != nullptr) {
        if (modelFile != nullptr) std::fclose(modelFile);
        modelFile = file;
    }
    fileName = reader.getPath();
    noteHistoryState(1);
}

std::vector<std::string> threeDrawClass_c::namedEntries() const
{
    std::vector<std::string> entries;
    entries.push_back("schema " + (isSingleScan() ? std::string() : schemaName));
    std::ostringstream threshold;
    threshold << "RegistrationThreshold " << registrationThreshold << "_" << (registrationAngular ? "1" : "0");
    entries.push_back(threshold.str());
    if (systemTranslationSet) {
        char text[160];
        std::snprintf(text, sizeof text, "systemTranslation %.8f,%.8f,%.8f", systemTranslation.x, systemTranslation.y,
                      systemTranslation.z);
        entries.emplace_back(text);
    }
    if (componentTypeNameHook() == nullptr && !standards.empty())
        reportUnsetSeam("componentTypeNameHook");
    if (componentTypeNameHook() != nullptr) {
        for (const auto& [code, path] : standards) {
            const char* typeName = componentTypeNameHook()(code);
            if (typeName == nullptr) continue;
            std::string entry = std::string("Standard_") + typeName;
            for (std::size_t i = std::strlen("Standard_"); i < entry.size(); ++i)
                if (entry[i] == ' ') entry[i] = '_';
            std::string stored = path;
            for (char& c : stored)
                if (c == ' ') c = '\\';
            entries.push_back(entry + " " + stored);
        }
    }
    if (!isSingleScan()) entries.push_back("relativePathToScans " + relativePathToScans);
    return entries;
}

bool threeDrawClass_c::serialiseModel(std::string& bytes, bool text, int mode)
{
    if (worldView == nullptr) return false;
    ENTITY_LIST list;
    std::vector<ATTRIB_LABEL*> labels;
    for (const std::string& entry : namedEntries()) {
        ATTRIB_LABEL* label = nullptr;
        runSolidApi([&](outcome&) { label = new ATTRIB_LABEL(nullptr, entry.c_str(), nullptr); });
        if (label != nullptr) {
            labels.push_back(label);
            list.add(label);
        }
    }
    std::vector<std::pair<AcisNode*, std::string>> fullNames;
    worldView->collectSaveEntities(list, mode, &fullNames);
    outcome saved(0);
    {
        openStringCipher();
        saved = save_entity_list_to_string(bytes, text ? TRUE : FALSE, list);
        closeStringCipher();
    }
    for (const auto& [node, name] : fullNames) node->setName(name.c_str());
    // The named entries live only in the file.
    for (ATTRIB_LABEL* label : labels) api_del_entity(label);
    if (!saved.ok()) {
        reportApiError(saved.error_number(), "src\\ThreeDraw\\3DrawSat", __LINE__);
        return false;
    }
    return true;
}

std::string threeDrawClass_c::kernelFilePath(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".sat";
    std::string extension = path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".sat" || extension == ".sab") return path;
    return path.substr(0, dot) + ".sat";
}

bool threeDrawClass_c::structureCheckPassed()
{
    // Entities that disagree with their kernel entities are marked and left
    // out; the user decides whether the rest is saved.
    const int errors = worldView != nullptr ? worldView->countStructureErrors() : 0;
    if (errors != 0 &&
        modelMessage(printfToBuffer("%d entities have been found with errors. They will not be saved.\n Do you wish to "
                                    "continue with the save?",
                                    errors),
                     5) != 1) {
        lastSaveStatus = 38;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- undo and redo

int threeDrawClass_c::undo()
{
    if (history == nullptr || !history->can_roll_back()) return 0;
    DELTA_STATE* current = history->get_current_ds();
    if (current == nullptr) {
        modelMessage("Undo operation failed! (Current state is invalid.)", 4);
        return 0;
    }
    if (current == history->get_root_ds()) {
        modelMessage("Undo operation failed! (Cannot roll back.)", 4);
        return 0;
    }
    // One undo ends on a named state: the intermediate states of an
    // operation go with it (the stream's start counts as named).
    int rolled = 0;
    for (;;) {
        const int step = rollStates(-1);
        if (step == 0) break;
        rolled += step;
        current = history->get_current_ds();
        if (current == nullptr) {
            modelMessage("Undo operation failed! (Destination state invalid.)", 4);
            break;
        }
        if (current->name() != nullptr || current == history->get_root_ds()) break;
    }
    // Members the roll moved back into groups show under them again.
    refreshGroupsAfterRedo();
    if (rolled) {
        repaint();
        reportActiveBranchConnectivity();
    }
    updateUndoRedoSensitivity();
    return rolled;
}

int threeDrawClass_c::redo()
{
    if (history == nullptr) return 0;
    int rolled = 0;
    for (;;) {
        if (!history->can_roll_forward()) {
            modelMessage("Redo operation failed! (Cannot roll forward.)", 4);
            break;
        }
        if (history->get_current_ds() == nullptr) {
            modelMessage("Redo operation failed! (Current state invalid.)", 4);
            break;
        }
        const int step = rollStates(1);
        if (step == 0) break;
        rolled += step;
        DELTA_STATE* reached = history->get_current_ds();
        if (reached == nullptr) {
            modelMessage("Redo operation failed! (Destination state invalid.)", 4);
            break;
        }
        if (reached->name() != nullptr) break;
    }
    // Members the roll put back into groups show under them again.
    refreshGroupsAfterRedo();
    if (rolled) {
        repaint();
        reportActiveBranchConnectivity();
    }
    updateUndoRedoSensitivity();
    return rolled;
}

void threeDrawClass_c::reportActiveBranchConnectivity()
{
    if (!connectivityReportSwitch) return;
    ThreeDEntity* branch = getActiveGroup(1);
    if (branch == nullptr) return;
    std::unique_ptr<char[]> text(branch->checkBranchConnectivity());
    if (text != nullptr) modelMessage(text.get(), 1);
}

bool threeDrawClass_c::isUndoEnabled() const
{
    return history != nullptr && history->can_roll_back() && history->get_current_ds() != history->get_root_ds();
}

bool threeDrawClass_c::isRedoEnabled() const { return history != nullptr && history->can_roll_forward(); }

int threeDrawClass_c::rollStates(int n)
{
    if (history == nullptr) return 0;
    DELTA_STATE* before = history->get_current_ds();
    if (n < 0 && (before == nullptr || before == history->get_root_ds())) return 0;
    int rolled = 0;
    outcome result = api_roll_n_states(history, n, rolled);
    if (!result.ok()) reportApiError(result.error_number(), "src\\ThreeDraw\\3DrawStubs", __LINE__);
    if (rolled == 0) return 0;
    const int resets = historyResets;
    rollingHistory = true;
    lastListOrderState = nullptr;  // the roll moves entities between the lists
    syncTreeWithKernel(n < 0 ? before : history->get_current_ds());
    rollingHistory = false;
    // A failed sync started the history again: nothing more to roll.
    if (historyResets != resets) return 0;
    restoreListOrder(history->get_current_ds());
    return rolled;
}

namespace {
void collectNodesWithoutEntity(RotVkNode* node, std::vector<RotVkNode*>& out)
{
    for (int i = 0; i < node->getChildCount(); ++i) {
        RotVkNode* child = node->getChildNode(i);
        if (child->getAcisNode() == nullptr)
            out.push_back(child);  // its subtree goes with it
        else
            collectNodesWithoutEntity(child, out);
    }
}
}  // namespace

void threeDrawClass_c::syncTreeWithKernel(DELTA_STATE* rolled)
{
    if (rolled == nullptr || worldView == nullptr) return;
    std::vector<AcisNode*> created;
    std::vector<std::pair<AcisNode*, const AcisNode*>> changed;
    std::vector<AcisNode*> deleted;
    for (BULLETIN_BOARD* board = rolled->bb(); board != nullptr; board = board->next()) {
        for (BULLETIN* b = board->start_b(); b != nullptr; b = b->next()) {
            switch (b->type()) {
            case CREATE_BULLETIN:
                if (isAcisNode(b->new_entity_ptr())) created.push_back(static_cast<AcisNode*>(b->new_entity_ptr()));
                break;
            case CHANGE_BULLETIN:
                if (isAcisNode(b->new_entity_ptr()))
                    changed.emplace_back(static_cast<AcisNode*>(b->new_entity_ptr()),
                                         static_cast<const AcisNode*>(b->old_entity_ptr()));
                break;
            case DELETE_BULLETIN:
                if (isAcisNode(b->old_entity_ptr())) deleted.push_back(static_cast<AcisNode*>(b->old_entity_ptr()));
                break;
            default: break;
            }
        }
    }
    modelTree::syncingWithKernel = 1;
    bool failed = false;
    // Nodes whose entities came back, parents before children.
    bool progress = true;
    while (progress) {
        progress = false;
        for (AcisNode*& entity : created) {
            if (entity == nullptr) continue;
            if (findNode(entity) != nullptr) {
                entity = nullptr;
                continue;
            }
            RotVkNode* parent = entity->parent == nullptr ? worldView : findNode(entity->parent);
            if (parent == nullptr || (entity->level != 1 && entity->level != 2) ||
                entity->level != parent->getLevel() + 1)
                continue;
            RotVkNode* node = entity->level == 2 ? new ImageNode(this, parent, entity) : new RotVkNode(this, parent, entity);
            node->idItem();
            entity = nullptr;
            progress = true;
        }
    }
    // A node entity with no place in the tree (its parent gone, or at a
    // level the tree does not hold): the tree cannot follow this state.
    for (AcisNode* entity : created)
        if (entity != nullptr) failed = true;
    for (auto& [entity, previous] : changed) {
        if (RotVkNode* node = findNode(entity)) node->updateFromAcisNode(previous);
    }
    for (AcisNode* entity : deleted) {
        if (RotVkNode* node = findNode(entity)) node->forgetAcisNode();
    }
    std::vector<RotVkNode*> orphans;
    collectNodesWithoutEntity(worldView, orphans);
    for (RotVkNode* node : orphans) {
        // Their entities went with the roll; the nodes' children go with them.
        if (viewingNode == node) viewingNode = nullptr;
        rvkDelete(node);
    }
    modelTree::syncingWithKernel = 0;
    if (objectSyncHook() != nullptr) objectSyncHook()(this, rolled);
    // Connection statuses describe the state before the roll; they are
    // worked out again when next asked for.
    if (worldView != nullptr) worldView->clearConnectionStatuses();
    if (failed) {
        modelMessage("History mechanism failed.", 4);
        resetHistory();
        noteHistoryState(1);
        repaint();
    }
}

threeDrawClass_c::ObjectSyncFunction& threeDrawClass_c::objectSyncHook()
{
    static ObjectSyncFunction hook = nullptr;
    return hook;
}

// ---------------------------------------------------------------- window base

void threeDrawClass_c::setWindowSize(int width, int height)
{
    windowWidth = static_cast<std::int16_t>(width);
    windowHeight = static_cast<std::int16_t>(height);
}

int threeDrawClass_c::toggleScanDrawFlag()
{
    scanDrawFlag = scanDrawFlag != 0 ? 0 : 1;
    return scanDrawFlag;
}

void threeDrawClass_c::setOglClass(OglClass* widget)
{
    oglClass = widget;
    if (oglClass) oglClass->setDeltaIncrement(oglDeltaInc);
}

void threeDrawClass_c::setOglClassDeltaInc(double value)
{
    oglDeltaInc = value;
    if (oglClass) oglClass->setDeltaIncrement(value);
}

void threeDrawClass_c::setOglClassNearr(double value)
{
    if (threeDrawDebug) runLog << "setOglClassNearr" << std::endl;
    value = std::max(value, 0.001);
    if (value >= oglFar) value = oglFar - 0.002;
    oglNear = value;
    if (threeDrawDebug) runLog << "near, far = " << oglNear << " " << oglFar << std::endl;
}

void threeDrawClass_c::setOglClassFarr(double value)
{
    if (threeDrawDebug) runLog << "setOglClassFarr" << std::endl;
    value = std::max(value, 0.001);
    if (value <= oglNear) value = oglNear + 0.002;
    oglFar = value;
    if (threeDrawDebug) runLog << "near, far = " << oglNear << " " << oglFar << std::endl;
}

void threeDrawClass_c::setNear(double value)
{
    setOglClassNearr(value);
    repaint();
}

void threeDrawClass_c::setFar(double value)
{
    setOglClassFarr(value);
    repaint();
}

void threeDrawClass_c::pickCloudInside()
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::pickCloud : THIS FUNCTION COMMENTED OUT !!" << std::endl;
}

void threeDrawClass_c::pickCloudOutside()
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::pickCloud : THIS FUNCTION COMMENTED OUT !!" << std::endl;
}

bool threeDrawClass_c::toggleSubDrawEnabled()
{
    oglSubDraw = oglSubDraw == 1 ? std::max(oglSubDrawStore, 1) : 1;
    subDrawEnabled = !subDrawEnabled;
    repaint();
    return subDrawEnabled;
}

std::string threeDrawClass_c::getModelFileName() const
{
    const std::size_t slash = fileName.find_last_of("/\\");
    if (slash == std::string::npos) return fileName;
    const std::string part = fileName.substr(slash + 1);
    return part.empty() ? fileName : part;
}

void threeDrawClass_c::updateTitle(const char* name)
{
    if (name != nullptr) fileName = name;
    ThreeDrawFrame* holder = frameOfWindow(this);
    if (holder == nullptr || holder->getFrame() == nullptr) return;
    std::string title = getModelFileName();
    if (modified) title += " (modified)";
    holder->getFrame()->setTitle(QString::fromUtf8(title.c_str()));
}

void threeDrawClass_c::makeCurrent()
{
    if (oglClass != nullptr && oglClass->context() != nullptr) oglClass->makeCurrent();
}

void threeDrawClass_c::showAsInactive()
{
    if (ThreeDrawFrame* holder = frameOfWindow(this))
        if (holder->getFrame() != nullptr) holder->getFrame()->deActivateButton();
}

void threeDrawClass_c::showAsActive()
{
    if (ThreeDrawFrame* holder = frameOfWindow(this))
        if (BackingFrame* frame = holder->getFrame()) {
            frame->raise();
            frame->activateButton();
        }
}

void threeDrawClass_c::activateThreeDrawClass()
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::activateThreeDrawClass" << std::endl;
    // The active window, this one too, is let go first: the main window's
    // actions are switched off and on again.
    if (threeDrawClass_c* active = activeThreeDrawWindow()) {
        active->showAsInactive();
        setActiveThreeDrawWindow(nullptr);
    }
    makeCurrent();
    setActiveThreeDrawWindow(this);
    showAsActive();
    updateUndoRedoSensitivity();
}

void threeDrawClass_c::activateOnClick()
{
    threeDrawClass_c* previous = activeThreeDrawWindow();
    activateThreeDrawClass();
    if (previous == nullptr || previous == this) return;
    // An Escape ends whatever pick the other window is waiting for.
    if (OglClass* widget = previous->getOglClass()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QApplication::sendEvent(widget, &press);
    }
}

threeDrawClass_c::UndoRedoActionHook& threeDrawClass_c::undoRedoActionHook()
{
    static UndoRedoActionHook hook = nullptr;
    return hook;
}

namespace {
// The window's 3D options dialog: made on first use, titled with the model
// and coloured like the frame; shown again afterwards.
void showWindowOptionsDialog(threeDrawClass_c* window)
{
    if (window == nullptr) return;
    if (Options3DPopUp* dialog = window->getDialog()) {
        dialog->showFrame();
        return;
    }
    options3DPromptBox(window, window->getModelName().c_str(), window->getBorderColour());
}
}  // namespace

threeDrawClass_c::WindowHook& threeDrawClass_c::showOptionsDialogHook()
{
    static WindowHook hook = &showWindowOptionsDialog;
    return hook;
}

namespace {
// The main window's Undo and Redo are the active window's: a window in the
// background (a model opened for a report, a picture) noting or resetting
// its history leaves them alone.
bool followsMainWindowEntries(const threeDrawClass_c* window)
{
    const threeDrawClass_c* active = activeThreeDrawWindow();
    return active == nullptr || active == window;
}
}  // namespace

void threeDrawClass_c::setUndoEnabled(bool on)
{
    if (undoRedoActionHook() != nullptr && followsMainWindowEntries(this)) undoRedoActionHook()(true, on);
    if (historyMenu != nullptr && !historyMenu->actions().isEmpty()) {
        if (threeDrawDebug) runLog << "setTLHCMenuUndoSensitivity ==> " << historyMenu << std::endl;
        historyMenu->actions().at(0)->setEnabled(on);
    }
    if (ModellingControl* control = ModellingControl::of(this, false)) control->setUndoEnabled(on);
}

void threeDrawClass_c::setRedoEnabled(bool on)
{
    if (undoRedoActionHook() != nullptr && followsMainWindowEntries(this)) undoRedoActionHook()(false, on);
    if (historyMenu != nullptr && historyMenu->actions().size() > 1) {
        if (threeDrawDebug) runLog << "setTLHCMenuRedoSensitivity ==> " << historyMenu << std::endl;
        historyMenu->actions().at(1)->setEnabled(on);
    }
    if (ModellingControl* control = ModellingControl::of(this, false)) control->setRedoEnabled(on);
}

void threeDrawClass_c::updateUndoRedoSensitivity()
{
    setUndoEnabled(isUndoEnabled());
    setRedoEnabled(isRedoEnabled());
}

void threeDrawClass_c::setUpMenus(QMenu* frameMenu)
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::setUpMenus()" << std::endl;
    if (frameMenu == nullptr) return;
    destroyMenus();
    historyMenu = new QMenu("&History");
    historyMenu->addAction("&Undo", [this] { undo(); });
    historyMenu->addAction("&Redo", [this] { redo(); });
    frameMenu->addMenu(historyMenu);
    frameMenu->addAction("&Options", [this] {
        if (showOptionsDialogHook() != nullptr) showOptionsDialogHook()(this);
    });
    updateUndoRedoSensitivity();
}

void threeDrawClass_c::destroyMenus()
{
    if (threeDrawDebug) runLog << "void threeDrawClass_c::destroyMenus()" << std::endl;
    delete historyMenu;
    historyMenu = nullptr;
}

int threeDrawClass_c::getBorderColour() const
{
    const ThreeDrawFrame* holder = frameOfWindow(this);
    return holder != nullptr && holder->getFrame() != nullptr ? holder->getFrame()->getBorderColour() : 0;
}

int threeDrawClass_c::getBorderColourOf(const threeDrawClass_c* window)
{
    return window != nullptr ? window->getBorderColour() : 0;
}

void threeDrawClass_c::resizeFrame(int width, int height)
{
    if (ThreeDrawFrame* holder = frameOfWindow(this))
        if (BackingFrame* frame = holder->getFrame()) frame->setBorder(width, height, true, -1, -1);
}

namespace {
// The size the link's viewpoint requests applied last, for all windows.
int appliedViewportWidth = -1;
int appliedViewportHeight = -1;
}  // namespace

void threeDrawClass_c::setViewportSize(int width, int height)
{
    if (width == appliedViewportWidth && height == appliedViewportHeight) return;
    // The frame's borders and title bar around the GL widget.
    resizeFrame(width + 8, height + 28);
    appliedViewportWidth = width;
    appliedViewportHeight = height;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam1("threeDrawClass_c::objectSyncHook", [] { return static_cast<bool>(threeDrawClass_c::objectSyncHook()); });
const SeamListing listedSeam2("threeDrawClass_c::undoRedoActionHook", [] { return static_cast<bool>(threeDrawClass_c::undoRedoActionHook()); });
const SeamListing listedSeam3("threeDrawClass_c::showOptionsDialogHook", [] { return static_cast<bool>(threeDrawClass_c::showOptionsDialogHook()); });
}  // namespace
