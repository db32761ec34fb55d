// Pipe edits that replace a body or add a piece, undone and redone step by
// step: every object comes back in its own place of its list, and a piece a
// split made goes with the undo of that split.

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/pipework/PipeObject.h"

#include "kernel/Construction.h"

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

class PipeEditUndo : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        installEntitySync();
    }
    void TearDown() override
    {
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
};

// Where the pipes under test stand: a node's object list, or a group's members.
struct Holder {
    RotVkNode* node = nullptr;
    ThreeDEntity* group = nullptr;
    List<ThreeDEntity>& list() const { return group ? group->getChildren() : node->getObjectList(); }
};

// The holder's objects in list order: name, radius and the ends of each pipe.
std::string listing(const Holder& h)
{
    std::ostringstream out;
    out.precision(9);
    for (ThreeDEntity* e : listElements(h.list())) {
        out << "(" << (e->getName() ? e->getName() : "");
        if (auto* p = dynamic_cast<PipeObject*>(e)) {
            Vector s, t;
            p->getStartPoint(s, nullptr);
            p->getEndPoint(t, nullptr);
            out << " r" << p->getRadius() << " " << s << " " << t;
        }
        out << ")";
    }
    return out.str();
}

PipeObject* pipeNamed(const Holder& h, const std::string& name)
{
    for (ThreeDEntity* e : listElements(h.list()))
        if (e->getName() && name == e->getName())
            return dynamic_cast<PipeObject*>(e);
    return nullptr;
}

struct Step {
    const char* what;
    void (*edit)(const Holder& h);
    bool listOnly = false;  // changes the order of a list only
};

void split(const Holder& h, const char* name)
{
    PipeObject* p = pipeNamed(h, name);
    ASSERT_NE(p, nullptr) << name;
    ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
    ASSERT_NE(p->splitAt(newEnd, gap, nullptr, 0.1), nullptr) << name;
}

void toEnd(const Holder& h, const char* name)
{
    PipeObject* p = pipeNamed(h, name);
    ASSERT_NE(p, nullptr) << name;
    h.list().removeElement(p);
    h.list().addTail(p);
}

void radius(const Holder& h, const char* name, double r)
{
    PipeObject* p = pipeNamed(h, name);
    ASSERT_NE(p, nullptr) << name;
    ASSERT_EQ(p->setRadius(r, 1), 1) << name;
}

// Each sequence starts from pipes a, b, c, d side by side on a viewpoint.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Sequence>& sequences()
{
    static const std::vector<Sequence> all = {
        {"radius of the first", {{"radius a", [](const Holder& n) { radius(n, "a", 0.07); }}}},
        {"radius of a middle one twice",
         {{"radius b", [](const Holder& n) { radius(n, "b", 0.07); }},
          {"radius b again", [](const Holder& n) { radius(n, "b", 0.02); }}}},
        {"radius after a move to the end",
         {{"b to the end", [](const Holder& n) { toEnd(n, "b"); }, true},
          {"radius b", [](const Holder& n) { radius(n, "b", 0.07); }},
          {"radius c", [](const Holder& n) { radius(n, "c", 0.03); }}}},
        {"splits around a move",
         {{"split a", [](const Holder& n) { split(n, "a"); }},
          {"split c", [](const Holder& n) { split(n, "c"); }},
          {"b to the end", [](const Holder& n) { toEnd(n, "b"); }, true},
          {"split a again", [](const Holder& n) { split(n, "a"); }}}},
        {"split, radius and split",
         {{"split d", [](const Holder& n) { split(n, "d"); }},
          {"radius d", [](const Holder& n) { radius(n, "d", 0.04); }},
          {"radius d_1", [](const Holder& n) { radius(n, "d_1", 0.06); }},
          {"split d_1", [](const Holder& n) { split(n, "d_1"); }}}},
    };
    return all;
}

}  // namespace

// The pipes on a viewpoint, on the world view, or members of a group.
enum class Layout {
    Viewpoint,
    WorldView,
    Group,
    Joined
};

TEST_F(PipeEditUndo, EveryStepUndoesAndRedoesInPlace)
{
    for (bool noteMoves : {true, false})
        for (int level : {1000, 6})
            for (Layout layout : {Layout::Viewpoint, Layout::WorldView, Layout::Group, Layout::Joined})
                for (const Sequence& sequence : sequences()) {
                    const std::string where = std::string(sequence.name) +
                                              (layout == Layout::Viewpoint   ? " (viewpoint)"
                                               : layout == Layout::WorldView ? " (world view)"
                                               : layout == Layout::Group     ? " (group)"
                                                                             : " (joined)") +
                                              " level " + std::to_string(level) + (noteMoves ? "" : ", moves not noted");
                    threeDrawMulti_c window(true);
                    window.setHistoryLevel(level);
                    Holder h;
                    h.node = window.getRootNode();
                    if (layout != Layout::WorldView) {
                        h.node = new RotVkNode(&window, window.getRootNode(), "ViewNode");
                        h.node->setName("VP");
                    }
                    // Something before and after the pipes in the same list.
                    auto* first = new PipeObject(Vector(0, -1, 0), Vector(1, -1, 0), 0.05, h.node);
                    first->setName("first");
                    h.node->getObjectList().addTail(first);
                    if (layout == Layout::Group) {
                        h.group = new GenericGroupObjectL(h.node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
                        h.node->getObjectList().addTail(h.group);
                    }
                    for (int i = 0; i < 4; ++i) {
                        const double y = 0.5 * i;
                        auto* p = new PipeObject(Vector(0, y, 0), Vector(4, y, 0), 0.05, h.node,
                                                 std::string(1, static_cast<char>('a' + i)).c_str(), h.group);
                        h.list().addTail(p);
                        if (layout == Layout::Joined) {
                            auto* stub = new PipeObject(Vector(4, y, 0), Vector(5, y, 0), 0.05, h.node);
                            stub->setName(("stub" + std::to_string(i)).c_str());
                            h.node->getObjectList().addTail(stub);
                            Global3DEntity::connectConnectors(p->getConnector(0, 1), stub->getConnector(0, 0));
                        }
                    }
                    auto* last = new PipeObject(Vector(0, 5, 0), Vector(1, 5, 0), 0.05, h.node);
                    last->setName("last");
                    h.node->getObjectList().addTail(last);
                    window.noteHistoryState(1);
                    // A move within a list changes no kernel entity: it is no undo step
                    // of its own but part of the state it was made in.
                    const auto both = [&] { return listing(h) + " | " + listing(Holder{h.node, nullptr}); };
                    std::vector<std::string> listings{both()};
                    std::vector<std::string> names{"start"};
                    std::vector<int> states{0};
                    for (const Step& step : sequence.steps) {
                        const int before = window.getNamedStateCount();
                        step.edit(h);
                        if (HasFatalFailure())
                            return;
                        // An order changed without a note of its own is taken by the next step's first state.
                        if (!step.listOnly || noteMoves)
                            window.noteHistoryState(1);
                        const int made = window.getNamedStateCount() - before;
                        if (made == 0) {
                            if (noteMoves)
                                listings.back() = both();
                            names.back() += std::string(", ") + step.what;
                            continue;
                        }
                        states.push_back(made);
                        names.push_back(step.what);
                        listings.push_back(both());
                    }
                    // A short history undoes the steps it still holds.
                    std::size_t from = listings.size() - 1;
                    for (std::size_t i = listings.size() - 1; i > 0; --i) {
                        int rolled = 0;
                        while (rolled < states[i] && window.undo() != 0)
                            ++rolled;
                        if (rolled < states[i]) {
                            // The oldest states kept: what was rolled of the step goes forward again.
                            ASSERT_LT(level, 1000) << where << ": undo of " << names[i];
                            for (int k = 0; k < rolled; ++k)
                                ASSERT_NE(window.redo(), 0) << where << ": redo of " << names[i];
                            EXPECT_EQ(both(), listings[i]) << where << ": after redoing part of " << names[i];
                            break;
                        }
                        from = i - 1;
                        EXPECT_EQ(both(), listings[i - 1]) << where << ": after undoing " << names[i];
                    }
                    if (level >= 1000) {
                        EXPECT_EQ(window.undo(), 0) << where;
                    }
                    for (std::size_t i = from + 1; i < listings.size(); ++i) {
                        for (int k = 0; k < states[i]; ++k)
                            ASSERT_NE(window.redo(), 0) << where << ": redo of " << names[i];
                        EXPECT_EQ(both(), listings[i]) << where << ": after redoing " << names[i];
                    }
                }
}

namespace {

using EditSteps = std::vector<std::pair<std::string, std::function<void()>>>;

// Makes each step a noted state of its own, checks that none of them read
// the list-order tree whole (its readings still `readings`), then undoes them
// all, the listing after each undo that before its step. Gives the listings
// and each step's count of states, for the redo that follows.
void undoEachStep(threeDrawMulti_c& window, const EditSteps& steps, const std::function<std::string()>& listing,
                  std::size_t readings, std::vector<std::string>& listings, std::vector<int>& states)
{
    listings = {listing()};
    states = {0};
    for (const auto& [what, edit] : steps) {
        const int before = window.getNamedStateCount();
        edit();
        if (::testing::Test::HasFatalFailure())
            return;
        window.noteHistoryState(1);
        states.push_back(window.getNamedStateCount() - before);
        ASSERT_GT(states.back(), 0) << what;
        listings.push_back(listing());
    }
    EXPECT_EQ(window.document().listOrderTreeReadings(), readings);
    for (std::size_t i = listings.size() - 1; i > 0; --i) {
        for (int k = 0; k < states[i]; ++k)
            ASSERT_NE(window.undo(), 0) << "undo of " << steps[i - 1].first;
        ASSERT_EQ(listing(), listings[i - 1]) << "after undoing " << steps[i - 1].first;
    }
}

// One random edit of the holder's list: pipes put in before a member, at the
// head or the tail, members moved within the list, radii changed (the body
// replaced) and pipes split; the list's own name for each new pipe.
void randomListEdit(const Holder& h, std::mt19937& rng, int& made)
{
    std::vector<ThreeDEntity*> now = listElements(h.list());
    const auto any = [&]() { return now[std::uniform_int_distribution<std::size_t>(0, now.size() - 1)(rng)]; };
    const auto newPipe = [&]() {
        const double y = 10.0 + 0.5 * made;
        const std::string name = "n" + std::to_string(made++);
        return new PipeObject(Vector(0, y, 0), Vector(3, y, 0), 0.05, h.node, name.c_str(), h.group);
    };
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: h.list().insertBefore(h.list().findNode(any()), newPipe()); break;
    case 1: h.list().addHead(newPipe()); break;
    case 2: h.list().addTail(newPipe()); break;
    case 3:
        h.list().moveNode(h.list().findNode(any()), std::uniform_int_distribution<int>(-3, 3)(rng));
        break;
    case 4:
        if (auto* p = dynamic_cast<PipeObject*>(any())) {
            ASSERT_EQ(p->setRadius(0.02 + 0.01 * std::uniform_int_distribution<int>(0, 5)(rng), 1), 1);
        }
        break;
    case 5:
        if (auto* p = dynamic_cast<PipeObject*>(any())) {
            ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
            ASSERT_NE(p->splitAt(newEnd, gap, nullptr, 0.1), nullptr);
        }
        break;
    }
}

}  // namespace

// Inserts and moves within a list, mixed with the edits that replace bodies
// and add pieces: every state noted puts the lists back exactly as they
// stood, undoing to the start and redoing to the end.
TEST_F(PipeEditUndo, SeededInsertsAndMovesWithinAListUndoAndRedoInPlace)
{
    for (bool grouped : {false, true})
        for (unsigned seed = 1; seed <= 12; ++seed) {
            const std::string where = std::string(grouped ? "group" : "viewpoint") + ", seed " + std::to_string(seed);
            std::mt19937 rng(seed);
            threeDrawMulti_c window(true);
            window.setHistoryLevel(1000);
            Holder h;
            h.node = new RotVkNode(&window, window.getRootNode(), "ViewNode");
            h.node->setName("VP");
            auto* first = new PipeObject(Vector(0, -1, 0), Vector(1, -1, 0), 0.05, h.node);
            first->setName("first");
            h.node->getObjectList().addTail(first);
            if (grouped) {
                h.group = new GenericGroupObjectL(h.node, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
                h.node->getObjectList().addTail(h.group);
            }
            int made = 0;
            for (int i = 0; i < 4; ++i) {
                const double y = 0.5 * i;
                h.list().addTail(new PipeObject(Vector(0, y, 0), Vector(4, y, 0), 0.05, h.node,
                                                std::string(1, static_cast<char>('a' + i)).c_str(), h.group));
            }
            window.noteHistoryState(1);
            const auto both = [&] { return listing(h) + " | " + listing(Holder{h.node, nullptr}); };
            std::vector<std::string> listings{both()};
            std::vector<int> states{0};
            for (int step = 0; step < 30; ++step) {
                const int before = window.getNamedStateCount();
                randomListEdit(h, rng, made);
                if (HasFatalFailure())
                    return;
                window.noteHistoryState(1);
                const int count = window.getNamedStateCount() - before;
                if (count == 0) {
                    // A move alone is no step of its own: it joins the state noted before.
                    listings.back() = both();
                    continue;
                }
                states.push_back(count);
                listings.push_back(both());
            }
            for (std::size_t i = listings.size() - 1; i > 0; --i) {
                for (int k = 0; k < states[i]; ++k)
                    ASSERT_NE(window.undo(), 0) << where << ": undo of step " << i;
                ASSERT_EQ(both(), listings[i - 1]) << where << ": after undoing step " << i;
            }
            for (std::size_t i = 1; i < listings.size(); ++i) {
                for (int k = 0; k < states[i]; ++k)
                    ASSERT_NE(window.redo(), 0) << where << ": redo of step " << i;
                ASSERT_EQ(both(), listings[i]) << where << ": after redoing step " << i;
            }
        }
}

// A list far longer than a record keeps in one piece: splits near its start,
// on both sides of the places where the record breaks, and at its end, and a
// pipe moved to the end, each undone and redone in turn.
TEST_F(PipeEditUndo, SplitsAlongALongListUndoAndRedoInPlace)
{
    constexpr int kPipes = 2600;
    threeDrawMulti_c window(true);
    window.setHistoryLevel(1000);
    Holder h;
    h.node = new RotVkNode(&window, window.getRootNode(), "ViewNode");
    h.node->setName("VP");
    for (int i = 0; i < kPipes; ++i) {
        const double y = 0.5 * i;
        h.node->getObjectList().addTail(new PipeObject(Vector(0, y, 0), Vector(4, y, 0), 0.05, h.node,
                                                       ("p" + std::to_string(i)).c_str(), nullptr));
    }
    window.noteHistoryState(1);
    std::vector<std::string> listings{listing(h)};
    std::vector<int> states{0};
    const std::vector<std::pair<const char*, bool>> steps = {
        {"p3", false},
        {"p1023", false},
        {"p1024", false},
        {"p1500", true},
        {"p2047", false},
        {"p2599", false},
        {"p1024", false},
        {"p10", false},
    };
    for (const auto& [name, moveFirst] : steps) {
        if (moveFirst) {
            toEnd(h, name);
            if (HasFatalFailure())
                return;
        }
        const int before = window.getNamedStateCount();
        split(h, name);
        if (HasFatalFailure())
            return;
        window.noteHistoryState(1);
        states.push_back(window.getNamedStateCount() - before);
        listings.push_back(listing(h));
    }
    for (std::size_t i = listings.size() - 1; i > 0; --i) {
        for (int k = 0; k < states[i]; ++k)
            ASSERT_NE(window.undo(), 0) << "undo of step " << i;
        ASSERT_EQ(listing(h), listings[i - 1]) << "after undoing step " << i;
    }
    for (std::size_t i = 1; i < listings.size(); ++i) {
        for (int k = 0; k < states[i]; ++k)
            ASSERT_NE(window.redo(), 0) << "redo of step " << i;
        ASSERT_EQ(listing(h), listings[i]) << "after redoing step " << i;
    }
}

// A list of more members than a page of its record holds, most of them
// plain boxes: bodies replaced on both sides of the page's end, pipes added
// at the end that start a page and then fill its chunk, and a split near the
// start (the list read again as it stands), each undone and redone in turn,
// with the record followed through the edits without reading the tree again.
TEST_F(PipeEditUndo, EditsAcrossThePagesOfALongListUndoAndRedoInPlace)
{
    constexpr int kObjects = 16 * 1024;
    threeDrawMulti_c window(true);
    window.setHistoryLevel(1000);
    Holder h;
    h.node = new RotVkNode(&window, window.getRootNode(), "ViewNode");
    h.node->setName("VP");
    const auto addNamed = [&](int i) {
        const double y = 0.5 * i;
        h.list().addTail(
            new PipeObject(Vector(0, y, 0), Vector(4, y, 0), 0.05, h.node, ("p" + std::to_string(i)).c_str(), nullptr));
    };
    for (int i = 0; i < kObjects - 1; ++i) {
        if (i == 1023 || i == kObjects - 2) {
            addNamed(i);
            continue;
        }
        BODY* box = nullptr;
        ASSERT_TRUE(api_make_cuboid(1, 1, 1, box).ok());
        h.list().addTail(new PipeObject(box, h.node));
    }
    window.noteHistoryState(1);
    window.resetHistory();
    const std::size_t readings = window.document().listOrderTreeReadings();
    // The first edit after the opening starts the stream, which undo does
    // not roll past: it fills the list's first page.
    addNamed(kObjects - 1);
    window.noteHistoryState(1);
    // The pipes in list order with their places (the boxes only count).
    const auto pipes = [&] {
        std::ostringstream out;
        out.precision(9);
        int at = 0;
        for (ThreeDEntity* e : listElements(h.list())) {
            if (e->getName() != nullptr && e->getName()[0] != '\0') {
                auto* p = dynamic_cast<PipeObject*>(e);
                Vector s, t;
                p->getStartPoint(s, nullptr);
                p->getEndPoint(t, nullptr);
                out << at << "(" << e->getName() << " r" << p->getRadius() << " " << s << " " << t << ")";
            }
            ++at;
        }
        return out.str();
    };
    int made = 0;
    const auto addPipe = [&] {
        const double y = -1.0 - 0.5 * made;
        h.list().addTail(
            new PipeObject(Vector(0, y, 0), Vector(3, y, 0), 0.05, h.node, ("n" + std::to_string(made++)).c_str(), nullptr));
    };
    const std::string last = "p" + std::to_string(kObjects - 1);
    const EditSteps steps = {
        {"radius of the page's last", [&] { radius(h, last.c_str(), 0.07); }},
        {"a pipe that starts a page", [&] { addPipe(); }},
        {"radius of the page's first", [&] { radius(h, "n0", 0.03); }},
        {"a pipe after it", [&] { addPipe(); }},
        {"radius of the one before the last", [&] { radius(h, ("p" + std::to_string(kObjects - 2)).c_str(), 0.04); }},
        {"split near the start", [&] { split(h, "p1023"); }},
        {"radius of the last pipe added", [&] { radius(h, "n1", 0.06); }},
        {"radius of the page's last again", [&] { radius(h, last.c_str(), 0.02); }},
    };
    std::vector<std::string> listings;
    std::vector<int> states;
    undoEachStep(window, steps, pipes, readings, listings, states);
    if (HasFatalFailure())
        return;
    for (std::size_t i = 1; i < listings.size(); ++i) {
        for (int k = 0; k < states[i]; ++k)
            ASSERT_NE(window.redo(), 0) << "redo of " << steps[i - 1].first;
        ASSERT_EQ(pipes(), listings[i]) << "after redoing " << steps[i - 1].first;
    }
    // Back before the second pipe was added, another takes its place at the
    // end: the records after the undo share their last chunk with the
    // records undone, which took more of it.
    for (std::size_t i = listings.size() - 1; i > 3; --i)
        for (int k = 0; k < states[i]; ++k)
            ASSERT_NE(window.undo(), 0) << "undo of " << steps[i - 1].first;
    ASSERT_EQ(pipes(), listings[3]);
    const auto noted = [&](const std::function<void()>& edit) {
        const int before = window.getNamedStateCount();
        edit();
        window.noteHistoryState(1);
        return window.getNamedStateCount() - before;
    };
    const auto roll = [&](int n, int (threeDrawMulti_c::*step)()) {
        for (int k = 0; k < n; ++k)
            ASSERT_NE((window.*step)(), 0);
    };
    for (int round = 0; round < 2; ++round) {
        const int add = noted(addPipe);
        const std::string added = pipes();
        const int thin = noted([&] { radius(h, ("n" + std::to_string(made - 1)).c_str(), 0.02); });
        const std::string thinner = pipes();
        roll(thin, &threeDrawMulti_c::undo);
        ASSERT_EQ(pipes(), added) << "round " << round;
        roll(add, &threeDrawMulti_c::undo);
        ASSERT_EQ(pipes(), listings[3]) << "round " << round;
        roll(add + thin, &threeDrawMulti_c::redo);
        ASSERT_EQ(pipes(), thinner) << "round " << round;
        roll(add + thin, &threeDrawMulti_c::undo);
    }
}

// Runs of one pipe and a viewpoint of one object in a model as opened (its
// building no undo step): a split whose piece joins its run, pipes put
// before the only member or after it, the only member of a run leaving it,
// and bodies replaced in the lists that grew. Every step undoes and redoes
// in place, and the record the opening made is followed through the edits
// without reading the tree again.
TEST_F(PipeEditUndo, RunsOfOnePipeThatGrowUndoAndRedoInPlace)
{
    threeDrawMulti_c window(true);
    window.setHistoryLevel(1000);
    RotVkNode* vp = new RotVkNode(&window, window.getRootNode(), "ViewNode");
    vp->setName("VP");
    RotVkNode* lone = new RotVkNode(&window, window.getRootNode(), "ViewNode");
    lone->setName("Lone");
    std::vector<Holder> holders;
    for (int i = 0; i < 3; ++i) {
        const std::string name(1, static_cast<char>('a' + i));
        auto* run = new GenericGroupObjectL(vp, nullptr, 0, ArCOMPOSITE_GROUP, ("run " + name).c_str(), GbGROUP);
        vp->getObjectList().addTail(run);
        const double y = 0.5 * i;
        run->getChildren().addTail(new PipeObject(Vector(0, y, 0), Vector(4, y, 0), 0.05, vp, name.c_str(), run));
        holders.push_back({vp, run});
    }
    lone->getObjectList().addTail(new PipeObject(Vector(0, 3, 0), Vector(4, 3, 0), 0.05, lone, "solo", nullptr));
    holders.push_back({vp, nullptr});
    holders.push_back({lone, nullptr});
    window.noteHistoryState(1);
    window.resetHistory();
    const std::size_t readings = window.document().listOrderTreeReadings();
    // The first edit after the opening starts the stream, which undo does not roll past.
    vp->getObjectList().addTail(new PipeObject(Vector(0, -1, 0), Vector(1, -1, 0), 0.05, vp, "first", nullptr));
    window.noteHistoryState(1);

    const auto all = [&] {
        std::string out;
        for (const Holder& h : holders)
            out += listing(h) + " | ";
        return out;
    };
    int made = 0;
    const auto newPipe = [&](const Holder& h) {
        const double y = 10.0 + 0.5 * made;
        return new PipeObject(Vector(0, y, 0), Vector(3, y, 0), 0.05, h.node, ("n" + std::to_string(made++)).c_str(),
                              h.group);
    };
    const Holder& runA = holders[0];
    const Holder& runB = holders[1];
    const Holder& runC = holders[2];
    const Holder& loneList = holders[4];
    const EditSteps steps = {
        {"split a", [&] { split(runA, "a"); }},
        {"a pipe before a", [&] { runA.list().insertBefore(runA.list().findNode(pipeNamed(runA, "a")), newPipe(runA)); }},
        {"a pipe after b", [&] { runB.list().addTail(newPipe(runB)); }},
        {"a pipe before the lone one",
         [&] { loneList.list().insertBefore(loneList.list().findNode(pipeNamed(loneList, "solo")), newPipe(loneList)); }},
        {"c leaves its run", [&] { pipeNamed(runC, "c")->reparent(vp, nullptr, nullptr); }},
        {"radius a", [&] { radius(runA, "a", 0.07); }},
        {"radius of the pipe after b", [&] { radius(runB, "n1", 0.03); }},
        {"split the lone one", [&] { split(loneList, "solo"); }},
    };
    std::vector<std::string> listings;
    std::vector<int> states;
    undoEachStep(window, steps, all, readings, listings, states);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(window.undo(), 0);
    for (std::size_t i = 1; i < listings.size(); ++i) {
        for (int k = 0; k < states[i]; ++k)
            ASSERT_NE(window.redo(), 0) << "redo of " << steps[i - 1].first;
        ASSERT_EQ(all(), listings[i]) << "after redoing " << steps[i - 1].first;
    }
}
