/*
 * Reads and writes meshes as SMF and VRML text and compares geometry, colours and whole files with
 * what is expected. Text goes in through a file in the fixture's folder or straight through
 * readText, and comes out through save(), which may change the extension and reports the path it
 * used. Corners count from 1 in SMF files but from 0 in VRML files and in triangles(), while the
 * vertex and triangle records count from 1. The last test replaces the progress callbacks, which
 * the whole program shares, and puts the earlier ones back at its end.
 */
#include "MeshTestSupport.h"

#include "mesh/MeshModel.h"

#include "core/KdTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using MeshFiles = MeshFolder;

TEST_F(MeshFiles, MeshFilesReadAndWritten)
{
    const std::string smf = folder + "/tetra.smf";
    writeFile(smf, tetrahedronSmf);
    MeshModel mesh(smf);
    ASSERT_TRUE(mesh.ok());
    EXPECT_EQ(mesh.vertices().size(), 4u);
    EXPECT_EQ(mesh.triangles().size(), 4u);
    // Each pair of the four corners is joined, which gives 4 * 3 / 2 = 6 edges.
    EXPECT_EQ(mesh.edgeCount(), 6);

    // Written carried by a row-vector transform (translation in the last row).
    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    std::string written;
    ASSERT_TRUE(mesh.save(folder + "/moved.wrl", shift, &written));
    EXPECT_EQ(written, folder + "/moved.wrl");
    MeshModel back(written);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.vertices().size(), 4u);
    // The last row of the matrix is added to each vertex: z = 1 becomes 1 + 30 = 31, and x = 1
    // becomes 1 + 10 = 11. The triangles must come back unchanged and in the same order.
    EXPECT_DOUBLE_EQ(back.vertices()[3].z, 31.0);
    EXPECT_DOUBLE_EQ(back.vertices()[1].x, 11.0);
    EXPECT_EQ(back.triangles(), mesh.triangles());

    // Other extensions become ".smf"; none gets it.
    ASSERT_TRUE(mesh.save(folder + "/plain.txt", nullptr, &written));
    EXPECT_EQ(written, folder + "/plain.smf");
    ASSERT_TRUE(mesh.save(folder + "/bare", nullptr, &written));
    EXPECT_EQ(written, folder + "/bare.smf");
    EXPECT_EQ(readFile(written).substr(0, 22), "v 0.0000 0.0000 0.0000");
    // The dot belongs to the folder's name, so the path has no extension to replace and the new
    // one is appended.
    EXPECT_EQ(replaceFileExtension("/a.b/c", ".smf"), "/a.b/c.smf");
}

TEST_F(MeshFiles, BrokenMeshFilesGiveNoMesh)
{
    const char* const broken[] = {
        "v 0 0 0\nv 1 0 0\nf 1 2 3\n",                    // a corner that does not exist
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 1 2\n",           // a repeated corner
        "v 0 0 0\nv 1 0 x\n",                             // no number
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n",             // too few corners
        "",                                               // nothing
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -7\n",          // negative index
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999\n"  // beyond every index
    };
    // Vertices read before the fault must go too. A failed load leaves an empty mesh, not a
    // partial one.
    for (const char* text : broken) {
        writeFile(folder + "/bad.smf", text);
        MeshModel mesh(folder + "/bad.smf");
        EXPECT_FALSE(mesh.ok()) << text;
        EXPECT_TRUE(mesh.vertices().empty()) << text;
        EXPECT_TRUE(mesh.triangles().empty()) << text;
    }
    // In order: an index past the last point, a list that is not closed, a point with two numbers,
    // an index that is not whole, and faces without any points.
    const char* const brokenVrml[] = {
        "point [ 0 0 0, 1 0 0 ] coordIndex [ 0, 1, 2, -1 ]",
        "point [ 0 0 0, 1 0 0, 0 1 0 coordIndex [ 0, 1, 2, -1 ]",
        "point [ 0 0 0, 1 0 ] coordIndex [ 0, 1, 2, -1 ]",
        "point [ 0 0 0, 1 0 0, 0 1 0 ] coordIndex [ 0, 1.5, 2, -1 ]",
        "coordIndex [ 0, 1, 2, -1 ]",
    };
    for (const char* text : brokenVrml) {
        writeFile(folder + "/bad.wrl", text);
        EXPECT_FALSE(MeshModel(folder + "/bad.wrl").ok()) << text;
    }
    // A face of four corners is cut into two triangles. The indices here are separated by spaces
    // alone, which must read as well as commas.
    writeFile(folder + "/quad.wrl", "#VRML V2.0 utf8\npoint [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ]\ncoordIndex [ 0 1 2 3 -1 ]\n");
    MeshModel quad(folder + "/quad.wrl");
    ASSERT_TRUE(quad.ok());
    EXPECT_EQ(quad.triangles().size(), 2u);
    EXPECT_FALSE(MeshModel(folder + "/missing.smf").ok());
}

TEST_F(MeshFiles, LinesOfOtherKindsAreIgnored)
{
    // Comments, normals, the colour binding and a colour line without three
    // numbers are no vertices, faces or colours.
    writeFile(folder + "/odd.smf",
              "# a comment\nvn 0 0 1\nbind c vertex\nv 0 0 0\nv 1 0 0 # the second\nv 0 1 0\nc 0.5\nf 1 2 3 # the face\n");
    MeshModel mesh(folder + "/odd.smf");
    ASSERT_TRUE(mesh.ok());
    EXPECT_EQ(mesh.vertices().size(), 3u);
    // One number is too few for a colour, so the mesh has the same mode as one without any
    // colours.
    EXPECT_EQ(mesh.colourMode(), MeshShadedGrey);
}

// The mesh reader's fuzz corpus reads back without fault; the tetrahedron
// seed gives its four triangles.
TEST(MeshFileCorpus, FuzzCorpusReadsBack)
{
    const std::string corpus = std::string(TEST_DATA_DIR) + "/../../fuzz/corpus/mesh_file";
    int files = 0;
    for (const char* name : {"seed-tetrahedron.smf", "seed-quad.wrl", "seed-missing-corner.smf", "seed-unclosed.wrl",
                             "overflowing-normal.smf"}) {
        const std::string text = readFile(corpus + "/" + name);
        // An unreadable file would give an empty text and let the rest pass without testing
        // anything.
        ASSERT_FALSE(text.empty()) << name;
        // Each file is read in both formats, so the reader also meets text of the wrong kind.
        // Whether readText succeeds is ignored here. What counts is that every corner of the
        // triangles it leaves is a valid index.
        for (bool vrml : {false, true}) {
            MeshModel mesh;
            mesh.readText(text, vrml);
            const int n = static_cast<int>(mesh.vertices().size());
            for (const auto& t : mesh.triangles())
                for (int c : t)
                    EXPECT_TRUE(c >= 0 && c < n) << name;
            // Decimation runs on whatever was read, including an empty mesh.
            mesh.decimate(50);
        }
        ++files;
    }
    EXPECT_EQ(files, 5);
    MeshModel tetra;
    EXPECT_TRUE(tetra.readText(readFile(corpus + "/seed-tetrahedron.smf"), false));
    EXPECT_EQ(tetra.triangles().size(), 4u);
    MeshModel quad;
    EXPECT_TRUE(quad.readText(readFile(corpus + "/seed-quad.wrl"), true));
    EXPECT_EQ(quad.triangles().size(), 2u);
}

TEST_F(MeshFiles, TheExtensionChoosesTheFormat)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(tetrahedronSmf, false));
    struct Case {
        const char* given;
        const char* written;
        bool vrml;
    };
    // Saving recognises the two extensions in lower case only: "/e.WRL" becomes "/e.smf" and is
    // written as SMF.
    const Case cases[] = {
        {"/a", "/a.smf", false},
        {"/b.smf", "/b.smf", false},
        {"/c.wrl", "/c.wrl", true},
        {"/d.obj", "/d.smf", false},
        {"/e.WRL", "/e.smf", false},
        {"/f.SMF", "/f.smf", false},
        {"/g.x/h", "/g.x/h.smf", false},
    };
    std::filesystem::create_directory(folder + "/g.x");
    for (const Case& c : cases) {
        std::string written;
        ASSERT_TRUE(mesh.save(folder + c.given, nullptr, &written)) << c.given;
        EXPECT_EQ(written, folder + c.written) << c.given;
        const std::string text = readFile(written);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix without scanning the whole text.
        EXPECT_EQ(text.rfind("#VRML V2.0 utf8\n", 0) == 0, c.vrml) << c.given;
        EXPECT_EQ(text.rfind("v ", 0) == 0, !c.vrml) << c.given;
    }
    // The reading side takes the extension in any case.
    writeFile(folder + "/upper.WRL", readFile(folder + "/c.wrl"));
    EXPECT_TRUE(MeshModel(folder + "/upper.WRL").ok());
    // The loaders add the extension to a base name.
    MeshModel bySmf, byVrml;
    EXPECT_TRUE(bySmf.loadSmf(folder + "/b"));
    EXPECT_TRUE(byVrml.loadVrml(folder + "/c"));
    // The SMF file counts corners from 1 and the VRML file from 0, yet both must give the same
    // triangles in memory.
    EXPECT_EQ(bySmf.triangles(), byVrml.triangles());
    // A failed load must also drop the mesh the object held before, not just report the failure.
    EXPECT_FALSE(bySmf.loadSmf(folder + "/none"));
    EXPECT_FALSE(bySmf.ok());
    EXPECT_TRUE(bySmf.vertices().empty());
}

TEST_F(MeshFiles, SmfIsWrittenByteForByte)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 0 0 0\nv 1.5 0 0\nv 0 2.25 0\nv 0 0 -1\nf 1 3 2\nf 1 2 4\n", false));
    ASSERT_TRUE(mesh.save(folder + "/pinned.smf"));
    EXPECT_EQ(readFile(folder + "/pinned.smf"),
              "v 0.0000 0.0000 0.0000\nv 1.5000 0.0000 0.0000\nv 0.0000 2.2500 0.0000\nv 0.0000 0.0000 -1.0000\n"
              "f 1 3 2\nf 1 2 4\n");
    // The saved file is the only one in the folder, so saving leaves no temporary file behind.
    EXPECT_EQ(listing(), "pinned.smf ");

    // Grey colours follow the faces, after their binding.
    MeshModel grey;
    ASSERT_TRUE(grey.readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nc 0.5 0.5 0.5\nc 0.25 0 0\nc 1 1 1\n", false));
    EXPECT_EQ(grey.colourMode(), MeshIntensity);
    ASSERT_TRUE(grey.save(folder + "/grey.smf"));
    // A grey is kept as a whole number up to 65535 and cut down, so 0.5 becomes 32767 and is
    // written as 32767 / 65535 = 0.49999. The colour (0.25, 0, 0) comes out as 0.24999 three
    // times, so red alone gives the grey. An average would give about 0.083.
    EXPECT_EQ(readFile(folder + "/grey.smf"),
              "v 0.0000 0.0000 0.0000\nv 1.0000 0.0000 0.0000\nv 0.0000 1.0000 0.0000\nf 1 2 3\n"
              "bind c vertex\nc 0.49999 0.49999 0.49999\nc 0.24999 0.24999 0.24999\nc 1 1 1\n");
}

TEST_F(MeshFiles, VrmlIsWrittenLineForLine)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText("v 0 0 0\nv 2 0 0\nv 0 2 0\nv 0 0 2\nf 1 3 2\nf 1 2 4\n", false));
    ASSERT_TRUE(mesh.save(folder + "/pinned.wrl"));
    // The center is the middle of the bounding box, here (0 + 2) / 2 = 1 on each axis, and the
    // translation is its negative, which moves the mesh to the origin. Corners are written one
    // lower than in the SMF text, so "f 1 3 2" becomes "0 2 1 -1".
    EXPECT_EQ(readFile(folder + "/pinned.wrl"),
              "#VRML V2.0 utf8\n"
              "Transform {\n"
              "\ttranslation -1.000000 -1.000000 -1.000000\n"
              "\tcenter 1.000000 1.000000 1.000000\n"
              "\tchildren [\n"
              "\t\tGroup {\n"
              "\t\tchildren [\n"
              "\t\t\tNavigationInfo { type \"EXAMINE\" }\n"
              "\t\t\tShape {\n"
              "\t\t\t\tappearance Appearance { material Material {} }\n"
              "\t\t\t\tgeometry IndexedFaceSet {\n"
              "\t\t\t\t\tsolid FALSE\n"
              "\t\t\t\t\tcoord Coordinate { point [\n"
              "0.0000 0.0000 0.0000\n2.0000 0.0000 0.0000\n0.0000 2.0000 0.0000\n0.0000 0.0000 2.0000\n"
              "] }\n"
              "\t\t\t\tcoordIndex [\n"
              "0 2 1 -1\n0 1 3 -1\n"
              "\t\t\t\t\t\t]\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t\tBackground { skyColor 0 0.4 0.6 }\n\t\t\t]\n\t\t}\n\t\t]\n}");

    // Coloured: a colour block between points and faces, commas but after the last.
    MeshModel coloured;
    ASSERT_TRUE(coloured.readText("point [\n0 0 0\n1 0 0\n0 1 0\n] }\ncolor Color { color [\n"
                                  "0.3 0.6 0.9,\n0.1 0.1 0.1,\n0.8 0.8 0.8\n] }\ncoordIndex [\n0 1 2 -1\n]\n",
                                  true));
    EXPECT_EQ(coloured.colourMode(), MeshRgb15);
    ASSERT_TRUE(coloured.save(folder + "/coloured.wrl"));
    const std::string text = readFile(folder + "/coloured.wrl");
    // Each channel has 5 bits. In the first colour 0.3 * 32 = 9.6 is cut to 9 and written as 9 /
    // 32 = 0.28125.
    const std::string block = "0.0000 1.0000 0.0000\n] }\n\t\t\tcolor Color { color [\n"
                              "0.28125 0.59375 0.875,\n0.5625 0.5625 0.5625,\n0.78125 0.78125 0.78125\n"
                              "] }\n\t\t\t\tcoordIndex [\n0 1 2 -1\n";
    EXPECT_NE(text.find(block), std::string::npos) << text;
    // Read back it keeps its 5-bit colours.
    MeshModel back(folder + "/coloured.wrl");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.colourMode(), MeshRgb15);
    // The value 0.28125 * 32 is exactly 9, so reading the written colour loses nothing more.
    // Record 1 is the first vertex.
    EXPECT_EQ(back.vertexRecords()[1].colour, coloured.vertexRecords()[1].colour);
}

TEST_F(MeshFiles, GreyVrmlColoursLoadAsIntensities)
{
    MeshModel mesh;
    // (1, 0, 0) differs red to green but not green to blue: still no RGB.
    ASSERT_TRUE(mesh.readText("point [ 0 0 0, 1 0 0, 0 1 0 ] color [ 0.5 0.5 0.5, 1 0 0, 0.2 0.2 0.2 ] coordIndex [ 0 1 2 -1 ]",
                              true));
    EXPECT_EQ(mesh.colourMode(), MeshIntensity);
    // Here 0.5 * 65535 = 32767.5 is cut to 32767. For the second vertex red alone counts, so (1,
    // 0, 0) gives the full 65535.
    EXPECT_EQ(mesh.vertexRecords()[1].colour, 32767);
    EXPECT_EQ(mesh.vertexRecords()[2].colour, 65535);
    // The triangle takes its corners' average when its face is read.
    EXPECT_EQ(mesh.triangleRecords()[1].colour, (32767 + 65535 + mesh.vertexRecords()[3].colour) / 3);
    MeshModel plain;
    ASSERT_TRUE(plain.readText("point [ 0 0 0, 1 0 0, 0 1 0 ] coordIndex [ 0 1 2 -1 ]", true));
    EXPECT_EQ(plain.colourMode(), MeshShadedGrey);
}

TEST_F(MeshFiles, AFailedSaveLeavesTheOldFileAndNoOther)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(tetrahedronSmf, false));
    // The folder does not exist, so the file cannot be created and save() has to answer false.
    EXPECT_FALSE(mesh.save(folder + "/no/such/folder/a.smf"));
    writeFile(folder + "/kept.smf", "old");
    ASSERT_TRUE(mesh.save(folder + "/kept.smf"));
    EXPECT_EQ(readFile(folder + "/kept.smf").substr(0, 2), "v ");
    // A single name in the listing shows that the new text replaced the old file and that neither
    // save left another file beside it.
    EXPECT_EQ(listing(), "kept.smf ");
}

TEST_F(MeshFiles, RemovedRecordsAreNotSavedAndTheRestRenumbered)
{
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(octahedronSmf, false));
    // Decimation prints while it works. The capture keeps that out of the test's output and its
    // text is dropped.
    testing::internal::CaptureStdout();
    mesh.decimate(25);  // one contraction: two of the eight triangles
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(mesh.save(folder + "/less.smf"));
    const std::string text = readFile(folder + "/less.smf");
    int vertices = 0, faces = 0, highest = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // An empty line does no harm here, because index 0 of an empty std::string gives the null
        // character.
        if (line[0] == 'v')
            ++vertices;
        if (line[0] == 'f') {
            ++faces;
            std::istringstream f(line.substr(2));
            int a, b, c;
            f >> a >> b >> c;
            highest = std::max({highest, a, b, c});
        }
    }
    EXPECT_EQ(vertices, 5);
    EXPECT_EQ(faces, 6);
    // One contraction takes the six vertices down to five and the eight triangles to six. A
    // highest corner of 5 shows that the faces were renumbered to the vertices really written,
    // since an old number could still be 6.
    EXPECT_EQ(highest, 5);
}

// What the progress display was told.
struct ProgressRecord {
    std::string title;
    int total = -1;
    std::vector<int> steps;
    int ends = 0;
};
// The callbacks below capture nothing, so they reach the record through this function and not
// through a local variable of the test.
ProgressRecord& progressRecord()
{
    static ProgressRecord r;
    return r;
}

TEST_F(MeshFiles, LoadingAndSavingReportProgress)
{
    // Each setter returns the callback it replaces, which is kept so that it can be put back at
    // the end.
    const auto begin = setKdProgressBegin([](const char* title, int steps, bool) {
        // Starting afresh at every begin keeps loading and saving apart, so the count of ends is 1
        // after each of them and not 2 after the second.
        progressRecord() = ProgressRecord{title, steps, {}, 0};
    });
    const auto step = setKdProgressStep([](int at, int, bool) { progressRecord().steps.push_back(at); });
    const auto end = setKdProgressEnd([] { return ++progressRecord().ends > 0; });
    MeshModel mesh;
    ASSERT_TRUE(mesh.readText(tetrahedronSmf, false));
    // Eight entries: a step for each (fewer than 100), then the total.
    EXPECT_EQ(progressRecord().title, "Loading mesh...");
    EXPECT_EQ(progressRecord().total, 8);
    // The entries are four vertices and four triangles. The last one reports 8, and the closing
    // step with the total reports 8 again.
    EXPECT_EQ(progressRecord().steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 8}));
    EXPECT_EQ(progressRecord().ends, 1);
    ASSERT_TRUE(mesh.save(folder + "/t.wrl"));
    EXPECT_EQ(progressRecord().title, "Saving mesh...");
    EXPECT_EQ(progressRecord().total, 8);
    EXPECT_EQ(progressRecord().ends, 1);
    setKdProgressBegin(begin);
    setKdProgressStep(step);
    setKdProgressEnd(end);
}

}  // namespace
