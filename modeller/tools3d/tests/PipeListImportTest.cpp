// Pipe lists read into a node: pipes named after their lines, the offset
// line, lines that are too short or not keywords, and the kept fuzz inputs.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/tools3d/PipeListImport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Turns lines of pipe data into named entries, and those into pipes under a model node. The text
// tests call parsePipeList on a string and check names, ends and radii without a node. The import
// test writes a file into a temporary directory, reads it through readPipeList and gathers the
// built pipes from the node's object list. The last test runs the parser over a stored corpus.
TEST(PipeListText, PipesAreNamedAfterTheirLinesAndShiftedByTheOffset)
{
    const std::string text = "Pipe,0,0,0,1000,0,0,50\n"
                             "\n"
                             "pipe,1,1,1,2,2,2,1\n"
                             "Offset (100; 200; 0)\n"
                             "Pipe 0 0 0 0 10 0 2\n"
                             "Pipe 1 2 3 4 5 6\n"  // six values: skipped
                             "Offset 7 8\n"        // two values: skipped, the offset stays
                             "Pipe \"0\" 0 0 0 0 5 1\n"
                             "Comment Pipe 1 2 3 4 5 6 7\n";
    const std::vector<PipeListEntry> pipes = parsePipeList(text);
    ASSERT_EQ(pipes.size(), 3u);
    EXPECT_EQ(pipes[0].name, "Pipe0");
    EXPECT_EQ(pipes[0].end.x, 1000.0);
    EXPECT_EQ(pipes[0].radius, 50.0);
    // Names count lines from zero, blank and skipped ones included: the blank line is 1, the
    // lower-case pipe 2 and the offset 3, so this pipe is Pipe4.
    EXPECT_EQ(pipes[1].name, "Pipe4");
    EXPECT_EQ(pipes[1].start.x, 100.0);
    EXPECT_EQ(pipes[1].start.y, 200.0);
    EXPECT_EQ(pipes[1].end.y, 210.0);
    EXPECT_EQ(pipes[2].name, "Pipe7");
    EXPECT_EQ(pipes[2].start.x, 100.0);
    // The quoted 0 counts as the first of the seven values, which leaves 5 as the end's z and 1 as
    // the radius.
    EXPECT_EQ(pipes[2].end.z, 5.0);
}

TEST(PipeListText, LinesOfAnyLength)
{
    const std::string text = "Pipe" + std::string(4000, ' ') + "0 0 0 1 0 0 0.5" + std::string(4000, ';') + "\n";
    const std::vector<PipeListEntry> pipes = parsePipeList(text);
    ASSERT_EQ(pipes.size(), 1u);
    EXPECT_EQ(pipes[0].radius, 0.5);
}

class PipeListImportTest : public PipeRunTest {
public:
    std::vector<PipeObject*> nodePipes() const
    {
        std::vector<PipeObject*> out;
        // List order is kept, so a test can match pipes to file lines by index.
        for (ThreeDEntity* e : listElements(node->getObjectList()))
            if (auto* p = dynamic_cast<PipeObject*>(e)) out.push_back(p);
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(PipeListImportTest, EachPipeLineBuildsAPipeUnderTheNode)
{
    const std::string path = dir.filePath("pipes.txt").toStdString();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << "Pipe,0,0,0,1000,0,0,50\nOffset (100;200;0)\nPipe 0 0 0 0 0 10 2\nPipe 0 0 0 0 0 0 2\n";
    // The result is 1 and not a count: three pipe lines are read and two pipes built.
    ASSERT_EQ(readPipeList(path.c_str(), node), 1);
    const std::vector<PipeObject*> pipes = nodePipes();
    ASSERT_EQ(pipes.size(), 2u);  // the pipe of no length is not built
    EXPECT_STREQ(pipes[0]->getName(), "Pipe0");
    EXPECT_NEAR(pipes[0]->getRadius(), 50.0, 1e-9);
    Vector s, e;
    pipes[0]->getStartPoint(s, nullptr);
    pipes[0]->getEndPoint(e, nullptr);
    EXPECT_NEAR(vectorLength(e - s), 1000.0, 1e-6);
    EXPECT_STREQ(pipes[1]->getName(), "Pipe2");
    pipes[1]->getStartPoint(s, nullptr);
    EXPECT_NEAR(s.x, 100.0, 1e-9);
    EXPECT_NEAR(s.y, 200.0, 1e-9);
    // A missing file gives -1 and leaves the node's two pipes alone.
    EXPECT_EQ(readPipeListFile(dir.filePath("none.txt").toStdString().c_str(), node), -1);
    EXPECT_EQ(nodePipes().size(), 2u);
}

TEST(PipeListReader, FuzzCorpusReadsBack)
{
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "pipe_list";
    ASSERT_TRUE(fs::is_directory(corpus));
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const PipeListEntry& pipe : parsePipeList(text)) EXPECT_EQ(pipe.name.rfind("Pipe", 0), 0u);
        if (entry.path().filename() == "seed-offset") {
            const std::vector<PipeListEntry> pipes = parsePipeList(text);
            ASSERT_EQ(pipes.size(), 2u);
            EXPECT_EQ(pipes[1].start.x, 100.0);
        }
        ++files;
    }
    // Without this an empty corpus directory would pass with nothing parsed.
    EXPECT_GE(files, 3);
}

}  // namespace
