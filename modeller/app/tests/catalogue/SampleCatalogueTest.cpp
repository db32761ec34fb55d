// The modelling program started in this process, offscreen, from the build's
// own program folder: the sample catalogue written by the build beside it is
// found at start-up, the Standard Objects Tables list its components, and its
// components build bodies with their connectors where the tables put them.

#include "PyxInterface.h"
#include "VandrelMain.h"

#include <MessageBox.h>
#include <kernel/Queries.h>
#include <kernel/SPAbox.h>
#include <modeller/components/Forge.h>
#include <modeller/view3d/dialogs/StandardsPromptBox.h>
#include <modeller/components/standards/StandardsTableData.h>
#include <modeller/view3d/dialogs/StandardsTablesPopUp.h>
#include <modeller/solids/ATTRIB_CONNECT.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs the whole program once per test and inspects it from inside its own event loop. A test puts
// a function into vandrelBeforeEventLoop and calls run(); that function posts a zero timer, whose
// work starts once events are being handled and ends by closing the window, so that run() can
// return. Plain functions serve as hooks for the program's boxes and warnings, so results travel
// back through the variables of this namespace. SetUp empties them, because they outlive each
// fixture.
std::vector<std::string> catalogueWarnings;
std::vector<std::string> messages;

void recordCatalogueWarning(const std::string& caption, const std::string& text)
{
    catalogueWarnings.push_back(caption + ": " + text);
}

// Stands in for the message box, so no box waits for a user; each text is kept for the test to
// search after the run.
int answerYes(const char* text, int)
{
    messages.emplace_back(text);
    return 1;
}

// What the open dialog lists: table description to the component names of its cells.
std::map<std::string, std::set<std::string>> listed;
int dialogPolls = 0;

// Compares titles without their mnemonic marks, so "&View" matches "View". Only the direct entries
// of a top-level menu are searched, not those of its submenus; null when nothing matches.
QAction* menuAction(PyxInterface* window, const QString& menuTitle, const QString& text)
{
    for (QAction* top : window->menuBar()->actions()) {
        if (top->menu() == nullptr || top->text().remove('&') != menuTitle)
            continue;
        for (QAction* entry : top->menu()->actions())
            if (entry->text().remove('&') == text)
                return entry;
    }
    return nullptr;
}

// Reads the tables of the dialog once it is up, then closes it.
void readTablesWhenShown()
{
    StandardsTablesPopUp* box = standardsTablesBox();
    // Each look that finds no visible dialog counts as one poll and asks for another 20 ms later.
    // The 200th gives up waiting, after about 4 seconds, so a dialog that never appears cannot
    // keep the polling going.
    if ((box == nullptr || !box->isVisible()) && ++dialogPolls < 200) {
        QTimer::singleShot(20, readTablesWhenShown);
        return;
    }
    if (box == nullptr)
        return;
    for (StandardsTable* table : box->getAllTables()) {
        // The entry is made even when the table has no data, so the test can tell a missing table
        // from a missing component. Tables with the same description share one set.
        std::set<std::string>& names = listed[table->getDescription()];
        if (StandardsTableData* data = table->getData())
            for (const std::vector<std::string>& row : data->getRows())
                for (std::size_t i = 1; i < row.size(); i += 2)
                    if (row[i] != "-")
                        names.insert(row[i]);
    }
    box->reject();
}

void browseTablesThenClose(PyxInterface* window)
{
    QTimer::singleShot(0, window, [window] {
        QAction* tables = menuAction(window, "View", "Standard Objects Tables ...");
        ASSERT_NE(tables, nullptr);
        // Posted before the trigger, so that the reader is already waiting if the dialog runs its
        // own event loop inside trigger(). The window is closed only after trigger() returns.
        QTimer::singleShot(0, readTablesWhenShown);
        tables->trigger();
        window->close();
    });
}

class SampleCatalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Home and temporary folders of the test's own keep a user's settings and earlier runs out
        // of the result; they are removed with the fixture.
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        setenv("TEMP", temp.path().toLocal8Bit().constData(), 1);
        // Qt reads its platform when the application object is created, so this has to be set
        // before run().
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 1);
        catalogueWarnings.clear();
        messages.clear();
        listed.clear();
        dialogPolls = 0;
        setMessageBoxEntry(answerYes);
        setCatalogueWarningEntry(recordCatalogueWarning);
    }
    void TearDown() override
    {
        setMessageBoxEntry(nullptr);
        // The hook is global too; cleared so that a later start in this process does not run this
        // test's function.
        vandrelBeforeEventLoop = nullptr;
    }
    int run()
    {
        std::string program = "vandrel";
        char* argv[] = {program.data(), nullptr};
        return vandrelMain(1, argv);
    }
    QTemporaryDir home, temp;
};

TEST_F(SampleCatalogue, IsFoundAtStartUpAndListedInTheStandardObjectsTables)
{
    vandrelBeforeEventLoop = browseTablesThenClose;
    EXPECT_EQ(run(), -1);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(catalogueWarnings.empty()) << catalogueWarnings.front();
    for (const std::string& message : messages)
        EXPECT_EQ(message.find("No compatible components found"), std::string::npos) << message;
    // A lower bound, not the full catalogue: further tables or components in the dialog do not
    // fail the test.
    const std::map<std::string, std::set<std::string>> expected = {
        {"Pipe", {"PIPE_2", "PIPE_6", "PIPE_12"}},
        {"90 Degree Long Radius Elbow", {"ELL90_2", "ELL90_6", "ELL90_12"}},
        {"45 Degree Long Radius Elbow", {"ELL45_2", "ELL45_12"}},
        {"Equal Tee", {"TEE_2", "TEE_12"}},
        {"Concentric Reducer", {"CRED_3x2", "CRED_6x4", "CRED_12x10"}},
        {"Weld Neck Flange", {"WN150_2", "WN150_12", "WN300_2", "WN300_12"}},
    };
    for (const auto& [description, names] : expected) {
        // Checked before the lookups below, since operator[] would add an empty set for a missing
        // description.
        ASSERT_TRUE(listed.count(description)) << description;
        for (const std::string& name : names)
            EXPECT_TRUE(listed[description].count(name)) << description << ": " << name;
    }
}

struct BodyCase {
    const char* name;
    const char* standard;
    // The connectors' positions and directions in the body's frame, by (type, id).
    std::map<std::pair<int, int>, std::pair<SPAposition, SPAvector>> connectors;
    SPAposition low, high;  // the body's box
};

std::string text(const SPAposition& p)
{
    return std::to_string(p.x()) + ", " + std::to_string(p.y()) + ", " + std::to_string(p.z());
}

// Every catalogue component builds a body; a few are checked against the
// standards' tables (lengths in metres).
void checkBodiesThenClose(PyxInterface* window)
{
    QTimer::singleShot(0, window, [window] {
        const double R = 0.229, t = 0.1683 / 2;  // 6 inch long-radius elbow
        // Both elbows start at the origin and bend down about (0, 0, -R). At 45 degrees the end's
        // centre is at x = 0.229 * 0.7071 = 0.1619 and z = 0.1619 - 0.229 = -0.0671. The tilted
        // end face reaches t * r45 = 0.0595 further, which gives the box a low z of -0.1266 and a
        // high x of 0.2214.
        const double r45 = std::sqrt(0.5);
        // Connector directions point out of the body at each end. The flange is given in inches
        // times 0.0254: 3.5 inches long is 0.0889 m, and a radius of 5.5 inches is 0.1397 m.
        const BodyCase cases[] = {
            {"ELL90_6", "ASME B16.9", {{{0, 0}, {SPAposition(0, 0, 0), SPAvector(-1, 0, 0)}}, {{0, 1}, {SPAposition(R, 0, -R), SPAvector(0, 0, -1)}}}, SPAposition(0, -t, -R), SPAposition(R + t, t, t)},
            {"ELL45_6", "ASME B16.9", {{{0, 0}, {SPAposition(0, 0, 0), SPAvector(-1, 0, 0)}}, {{0, 1}, {SPAposition(R * r45, 0, R * r45 - R), SPAvector(r45, 0, -r45)}}}, SPAposition(0, -t, R * r45 - R - t * r45), SPAposition(R * r45 + t * r45, t, t)},
            {"TEE_4", "ASME B16.9", {{{0, 0}, {SPAposition(-0.105, 0, 0), SPAvector(-1, 0, 0)}}, {{0, 1}, {SPAposition(0.105, 0, 0), SPAvector(1, 0, 0)}}, {{0, 2}, {SPAposition(0, 0, 0.105), SPAvector(0, 0, 1)}}}, SPAposition(-0.105, -0.05715, -0.05715), SPAposition(0.105, 0.05715, 0.105)},
            {"CRED_6x4", "ASME B16.9", {{{0, 0}, {SPAposition(0, 0, 0), SPAvector(-1, 0, 0)}}, {{0, 1}, {SPAposition(0.140, 0, 0), SPAvector(1, 0, 0)}}}, SPAposition(0, -0.08415, -0.08415), SPAposition(0.140, 0.08415, 0.08415)},
            {"WN150_6", "ASME B16.5", {{{2, 0}, {SPAposition(0, 0, 0), SPAvector(-1, 0, 0)}}, {{0, 0}, {SPAposition(3.5 * 0.0254, 0, 0), SPAvector(1, 0, 0)}}}, SPAposition(0, -5.5 * 0.0254, -5.5 * 0.0254), SPAposition(3.5 * 0.0254, 5.5 * 0.0254, 5.5 * 0.0254)},
            {"PIPE_8", "ASME B36.10", {{{0, 0}, {SPAposition(0, 0, 0), SPAvector(-1, 0, 0)}}, {{0, 1}, {SPAposition(1, 0, 0), SPAvector(1, 0, 0)}}}, SPAposition(0, -0.10955, -0.10955), SPAposition(1, 0.10955, 0.10955)},
        };
        Forge* engine = getForge();
        ASSERT_NE(engine, nullptr);
        for (const BodyCase& c : cases) {
            BODY* body = nullptr;
            ASSERT_TRUE(engine->buildComponentBody(c.name, c.standard, body)) << c.name << engine->getMessage();
            ASSERT_NE(body, nullptr) << c.name;
            const SPAbox box = get_body_box(body);
            for (int k = 0; k < 3; ++k) {
                // The box may be 0.2 mm off, much looser than the micrometre allowed for the
                // connectors below.
                EXPECT_NEAR(box.low().coordinate(k), c.low.coordinate(k), 2e-4) << c.name << " low " << text(box.low());
                EXPECT_NEAR(box.high().coordinate(k), c.high.coordinate(k), 2e-4) << c.name << " high " << text(box.high());
            }
            ENTITY_LIST connections = listConnections(body);
            // The count shows a connector too few or too many; the lookup in the loop shows one
            // with an unexpected type or id.
            EXPECT_EQ(static_cast<std::size_t>(connections.count()), c.connectors.size()) << c.name;
            for (int i = 0; i < connections.count(); ++i) {
                ENTITY* e = connections[i];
                auto* connector = static_cast<ATTRIB_CONNECT*>(e);
                int type = -1, id = -1;
                connector->getTypeAndId(type, id);
                // Matched by type and id, so the order in which the body lists its connectors does
                // not matter.
                const auto expected = c.connectors.find({type, id});
                ASSERT_NE(expected, c.connectors.end()) << c.name << " " << type << "," << id;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(connector->getPosition().coordinate(k), expected->second.first.coordinate(k), 1e-6) << c.name;
                    // Compared with its sign: a connector pointing into the body would be off by 2
                    // along its axis.
                    EXPECT_NEAR(connector->getDirection().coordinate(k), expected->second.second.coordinate(k), 1e-6) << c.name;
                }
            }
        }
        window->close();
    });
}

TEST_F(SampleCatalogue, ComponentsBuildBodiesWithTheirConnectorsWhereTheTablesPutThem)
{
    vandrelBeforeEventLoop = checkBodiesThenClose;
    // The checks inside the timer report to this same test, as they run within this call; -1 is
    // the value expected once the window has been closed.
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(catalogueWarnings.empty());
}

}  // namespace
