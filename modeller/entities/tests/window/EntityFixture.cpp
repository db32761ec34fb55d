/*
 * Runs the solid kernel afresh around a test and replaces the program's message boxes, button
 * questions and rename prompt with functions that record what was asked and answer from queues.
 * Those queues are static because the installed callbacks are plain functions with no fixture
 * object to reach; SetUp therefore empties them before it installs the callbacks. A test queues
 * its answers after SetUp, acts, and then reads the recorded texts or the run log. The body
 * builders report a failed kernel call as a test failure but still return, so a caller can get a
 * null body.
 */
#include "EntityFixture.h"

#include "modeller/dialogs/EntityPromptBoxes.h"

#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include "kernel/History.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

int EntityTest::renamePrompts = 0;

PlainObject::PlainObject(BODY* b, RotVkNode* node, int type) : Global3DEntity(b, node, 1)
{
    setType(type);
}

PlainObject::PlainObject(RotVkNode* node, ThreeDEntity* parent) : Global3DEntity(node, parent) {}

ThreeDEntity* PlainObject::copy(RotVkNode* node, ThreeDEntity* parent, int)
{
    // A null node keeps the copy on the source's own node; the third argument has no effect here.
    auto* target = new PlainObject(node ? node : getHostNode(), parent);
    copyInto(target);
    return target;
}

Vector PlainObject::getCentre(Vector& out, const SPAtransf* transform)
{
    // Positions multiply from the left of a transform, so this maps the stored centre; a null
    // transform gives it back as stored.
    SPAposition c(centre.x, centre.y, centre.z);
    if (transform)
        c = c * *transform;
    return out = Vector(c.x(), c.y(), c.z());
}

BODY* makeCube()
{
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_cuboid(1.0, 1.0, 1.0, body).ok());
    return body;
}

BODY* makeWireBody()
{
    EDGE* e = nullptr;
    EXPECT_TRUE(api_curve_line(SPAposition(0, 0, 0), SPAposition(1, 0, 0), e).ok());
    ENTITY_LIST edges;
    edges.add(e);
    BODY* body = nullptr;
    EXPECT_TRUE(create_wire_from_edge_list(edges, body).ok());
    return body;
}

ATTRIB_CONNECT* addConnector(BODY* body, const SPAposition& position, const SPAvector& direction, int type, int id)
{
    ATTRIB_CONNECT* made = nullptr;
    inBracket([&] { made = ACIS_NEW ATTRIB_CONNECT(body, position, direction, SPAvector(0, 0, 1), type, id); });
    return made;
}

std::vector<std::pair<std::string, int>>& EntityTest::messages()
{
    static std::vector<std::pair<std::string, int>> shown;
    return shown;
}

std::vector<int>& EntityTest::buttonAnswers()
{
    static std::vector<int> answers;
    return answers;
}

std::vector<std::string>& EntityTest::questions()
{
    static std::vector<std::string> asked;
    return asked;
}

std::vector<std::string>& EntityTest::renameAnswers()
{
    static std::vector<std::string> answers;
    return answers;
}

namespace {
int answerMessage(const char* text, int kind)
{
    EntityTest::messages().emplace_back(text ? text : "", kind);
    return 1;
}

int answerButtons(const char* text, const char*, const char*, const char*, int)
{
    EntityTest::questions().emplace_back(text ? text : "");
    std::vector<int>& answers = EntityTest::buttonAnswers();
    // With {0} queued, the first question gets 0 and the next one gets 1.
    if (answers.empty())
        return 1;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
}

bool answerRename(const std::string&, const char*, const char*, std::string& result)
{
    // Counted before an answer is looked for, so a cancelled prompt counts too; on cancel the
    // result stays untouched.
    ++EntityTest::renamePrompts;
    std::vector<std::string>& answers = EntityTest::renameAnswers();
    if (answers.empty())
        return false;
    result = answers.front();
    answers.erase(answers.begin());
    return true;
}
}  // namespace

void EntityTest::SetUp()
{
    // Runs before every test, so the count must be 14 on repeated registration as well.
    ASSERT_EQ(registerSolidClasses(), 14);
    api_stop_modeller();
    ASSERT_TRUE(api_start_modeller(0).ok());
    api_set_int_option("show_warning_msg", 0);
    messages().clear();
    buttonAnswers().clear();
    questions().clear();
    renameAnswers().clear();
    renamePrompts = 0;
    setEntityMessageFunction(answerMessage);
    setMessageBoxEntry(answerMessage);
    setMessageWithButtonsEntry(answerButtons);
    setRenamePromptEntry(answerRename);
    // A prompt no test answers is cancelled, never shown.
    setPromptAnswerer([](QDialog&) { return 0; });
    ThreeDEntity::clearPlantAttributes();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    // The process id keeps test programs that run side by side out of each other's log.
    logPath_ = ::testing::TempDir() + "entities_" + std::to_string(::getpid()) + "_" + name + ".log";
    if (runLog.is_open())
        runLog.close();
    runLog.clear();
    runLog.open(logPath_, std::ios::out | std::ios::trunc);
}

void EntityTest::TearDown()
{
    runLog.close();
    std::remove(logPath_.c_str());
    setEntityMessageFunction(nullptr);
    setMessageBoxEntry(nullptr);
    setMessageWithButtonsEntry(nullptr);
    setRenamePromptEntry(nullptr);
    setPromptAnswerer(nullptr);
    clearEntityObjectCache();
    api_stop_modeller();
}

std::string EntityTest::runLogText()
{
    // The file is read through a second stream, which would miss text still buffered in the first.
    runLog.flush();
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
