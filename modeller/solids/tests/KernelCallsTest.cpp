// The API bracket of the program's own kernel calls, its run-log report,
// the debug traces, filePrintf and linkEdgeToVertices.

#include "SolidsFixture.h"

#include "kernel/Queries.h"

#include <cstdio>

namespace {

// Runs the wrapper around kernel calls with bodies that fail and checks what is left behind in the
// model, the run log, standard output and the trace file. runSolidApi takes the body, a source
// name with line number for the report and, for the traces, an API name. The edge tests empty a
// vertex's edge list, fill it in a known way and count whether linkEdgeToVertices adds the edge
// again. Debug level and debug file are globals, so the trace test has to put them back.
class KernelCalls : public SolidsTest {};

std::string captured(FILE* f)
{
    // The flush is needed before the stream changes from writing to reading, and the rewind makes
    // the read start at the first byte.
    std::fflush(f);
    std::rewind(f);
    std::string out;
    char buffer[4096];
    // fread returns 0 at the end of the file, which ends the loop. A text longer than the buffer,
    // such as the 5000 characters of the filePrintf test, takes more than one pass.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        out.append(buffer, n);
    return out;
}

TEST_F(KernelCalls, ReportIsTwoRunLogLinesAndABell)
{
    // The bell goes to standard output and the two text lines to the run log, so each is collected
    // and compared by itself.
    testing::internal::CaptureStdout();
    reportApiError(1100, "src\\ApiTRV\\makeBend", 57);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(runLogText(), "API Error:1100 in file: src\\ApiTRV\\makeBend at line: 57\n"
                            "     ===> " +
                                std::string(find_err_mess(1100)) + "\n");
    EXPECT_EQ(out, "\a\n");
}

// A body that fails at its first kernel call leaves the model as it was and reports once.
TEST_F(KernelCalls, AFailedBodyIsUndoneAndReportedOnce)
{
    BODY* made = nullptr;
    DELTA_STATE* ds = nullptr;
    // Closes the changes made so far into a state, so that the second note can pick up just what
    // the failed body left.
    ASSERT_TRUE(api_note_state(ds).ok());
    testing::internal::CaptureStdout();
    const outcome r = runSolidApi(
        [&](outcome&) {
            // The pointer is captured by reference and keeps its value after the rollback. It
            // proves that the cuboid was made before the failure, but it must not be followed
            // afterwards.
            EXPECT_TRUE(api_make_cuboid(1, 1, 1, made).ok());
            EDGE* e = nullptr;
            // A line from a point to itself has no direction, so the kernel refuses it, and
            // check_outcome turns the failed outcome into an error that leaves the body at once.
            check_outcome(api_curve_line(SPAposition(0, 0, 0), SPAposition(0, 0, 0), e));
        },
        {"src\\ApiTRV\\test", 12});
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(r.ok());
    // The cuboid went with the failed bracket: nothing is left to note.
    ASSERT_NE(made, nullptr);
    ds = nullptr;
    ASSERT_TRUE(api_note_state(ds).ok());
    // A null state means that nothing was recorded since the first note.
    EXPECT_EQ(ds, nullptr);
    const std::string log = runLogText();
    // find and rfind agree when the text occurs once, but also when it is absent. The prefix check
    // below rules out the second case.
    EXPECT_EQ(log.find("API Error:"), log.rfind("API Error:"));
    EXPECT_EQ(log.find("     ===> "), log.rfind("     ===> "));
    // With position 0, rfind can match just at the start, so the result 0 means that the log
    // begins with this line.
    EXPECT_EQ(log.rfind("API Error:" + std::to_string(r.error_number()) + " in file: src\\ApiTRV\\test at line: 12\n", 0),
              0u)
        << log;
    // A body that answers no result gives the failure code and reports it too.
    const outcome none = runSolidApi([](outcome& result) { result = outcome(solidApiFailure); }, {"p", 3});
    EXPECT_EQ(none.error_number(), 1000);
    EXPECT_FALSE(logging_opt_on() == FALSE);
    // Depth 0 shows that the brackets opened above were closed again on the failing paths too.
    EXPECT_EQ(api_bb_depth(), 0);
}

// Debug levels: below 10 nothing, 10 to 19 the entry trace, 20 and above both.
TEST_F(KernelCalls, TracesFollowTheApiDebugLevel)
{
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    FILE* saved = debug_file_ptr;
    debug_file_ptr = f;
    struct Case {
        int level;
        const char* expected;
    };
    // The levels 9 and 10, then 19 and 20, lie on the two sides of each threshold.
    const Case cases[] = {{0, ""},
                          {9, ""},
                          {10, "Calling MY api_make_cyl_pos\n"},
                          {19, "Calling MY api_make_cyl_pos\n"},
                          {20, "Calling MY api_make_cyl_pos\nLeaving MY api_make_cyl_pos: API_FAILED\n"}};
    for (const Case& c : cases) {
        // Reopening with w+ empties the file, so each case compares its own trace without those of
        // earlier levels.
        std::freopen(nullptr, "w+", f);
        api_module_header.debug_level = c.level;
        testing::internal::CaptureStdout();
        runSolidApi([](outcome& result) { result = outcome(solidApiFailure); }, {"p", 1}, "api_make_cyl_pos");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(captured(f), c.expected) << c.level;
    }
    // Both globals go back before the file is closed, or a later trace would write to a closed
    // stream. The loop uses EXPECT, so a mismatch still gets here.
    api_module_header.debug_level = 0;
    debug_file_ptr = saved;
    std::fclose(f);
}

TEST_F(KernelCalls, FilePrintfWritesTextsWhole)
{
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string longText(5000, 'v');
    filePrintf(f, "%s|%d|%%", longText.c_str(), 42);
    // The percent sign comes from the argument, so it has to be written as it is and not read as a
    // second format.
    filePrintf(f, "%s", "100%s not a format");
    EXPECT_EQ(captured(f), longText + "|42|%" + "100%s not a format");
    std::fclose(f);
}

class LinkEdges : public SolidsTest {};

TEST_F(LinkEdges, EdgesJoinTheirVerticesOnce)
{
    BODY* cube = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(cube, edges).ok());
    EDGE* e = static_cast<EDGE*>(edges[0]);
    VERTEX* v = e->start();
    // The list changes run inside a bracket. A failed ASSERT in the lambda ends the lambda, not
    // the test.
    ASSERT_TRUE(inBracket([&] {
                    // The vertex lists the edge and no other edge of its group: not again.
                    while (v->edge(0))
                        v->delete_edge(v->edge(0));
                    v->add_edge(e);
                    linkEdgeToVertices(e);
                    EXPECT_EQ(v->count_edges(), 1);
                    // A vertex with no edges gets it without any test.
                    while (v->edge(0))
                        v->delete_edge(v->edge(0));
                    linkEdgeToVertices(e);
                    ASSERT_EQ(v->count_edges(), 1);
                    EXPECT_EQ(v->edge(0), e);
                }).ok());

    // An edge without coedges counts only itself.
    ASSERT_TRUE(inBracket([&] {
                    VERTEX* a = ACIS_NEW VERTEX(ACIS_NEW APOINT(5, 7, 5));
                    VERTEX* b = ACIS_NEW VERTEX(ACIS_NEW APOINT(6, 7, 5));
                    EDGE* lone = ACIS_NEW EDGE(a, b, nullptr);
                    // Emptied first so that the count starts from 0, whether or not the EDGE
                    // constructor listed the edge.
                    while (a->edge(0))
                        a->delete_edge(a->edge(0));
                    linkEdgeToVertices(lone);
                    ASSERT_EQ(a->count_edges(), 1);
                    EXPECT_EQ(a->edge(0), lone);
                    linkEdgeToVertices(lone);
                    EXPECT_EQ(a->count_edges(), 1);
                    a->add_edge(lone);
                    // With the edge listed twice the count is no longer 1, so the next call adds
                    // it once more.
                    const int twice = a->count_edges();
                    linkEdgeToVertices(lone);
                    EXPECT_EQ(a->count_edges(), twice + 1);
                }).ok());
}

TEST_F(LinkEdges, VertexWithTwoEdgesOfTheGroupGetsItOnceMore)
{
    BODY* cube = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    ENTITY_LIST edges;
    ASSERT_TRUE(api_get_edges(cube, edges).ok());
    EDGE* e = static_cast<EDGE*>(edges[0]);
    VERTEX* v = e->start();
    ASSERT_TRUE(inBracket([&] {
                    // The cube's edges at a corner share one group; with two of them
                    // listed the count is not 1, so the edge is added.
                    while (v->edge(0))
                        v->delete_edge(v->edge(0));
                    // Three edges meet at a cube corner, so leaving out e gives two others, and
                    // the loop stops once both are listed.
                    for (int i = 0; i < edges.count() && v->count_edges() < 2; ++i) {
                        EDGE* other = static_cast<EDGE*>(edges[i]);
                        if (other != e && (other->start() == v || other->end() == v))
                            v->add_edge(other);
                    }
                    ASSERT_EQ(v->count_edges(), 2);
                    linkEdgeToVertices(e);
                    EXPECT_EQ(v->count_edges(), 3);
                    // The added edge goes to the end of the list, behind the two at 0 and 1.
                    EXPECT_EQ(v->edge(2), e);
                }).ok());
}

TEST_F(LinkEdges, SameEdgeGroupWalksAroundTheVertex)
{
    BODY* cube = nullptr;
    BODY* other = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, other).ok());
    ENTITY_LIST edges, otherEdges;
    ASSERT_TRUE(api_get_edges(cube, edges).ok());
    ASSERT_TRUE(api_get_edges(other, otherEdges).ok());
    EDGE* e = static_cast<EDGE*>(edges[0]);
    VERTEX* v = e->start();
    EDGE* f = nullptr;
    // Starts at 1 because edge 0 is e itself, and stops at the first other edge that touches v.
    for (int i = 1; i < edges.count() && !f; ++i) {
        EDGE* c = static_cast<EDGE*>(edges[i]);
        if (c->start() == v || c->end() == v)
            f = c;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(same_edge_group(v, e->coedge(), f->coedge()));
    // The second cube shares no topology with the first, so its edge cannot be reached around v.
    EXPECT_FALSE(same_edge_group(v, e->coedge(), static_cast<EDGE*>(otherEdges[0])->coedge()));
    EXPECT_FALSE(same_edge_group(nullptr, e->coedge(), f->coedge()));
}

}  // namespace
