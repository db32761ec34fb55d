// The four built libraries as their host sees them: what each shows, and
// a script played by the host driver against peers of the test's own.
#include "cadlink/plugin/tests/FakePeer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// Passed to posix_spawn so that the driver runs with the environment of this test.
extern char** environ;

namespace {

struct Library {
    const char* path;
    bool plugin;
};
// The flag decides which of the two name lists a library has to show; the paths are macros that
// the build supplies.
const Library kLibraries[] = {{TAMBERXM_PATH, true}, {TAMBERV8I_PATH, true}, {TAMBERV8_PATH, false}, {TAMBERV7_PATH, false}};

// Holds every name that PluginExports.cpp exports, so a new export there belongs here too.
const char* const kPluginNames[] = {"MdlMain", "pyxU_import", "pyxU_idPoint", "pyxU_zoom", "pyxU_volume",
                                    "pyxU_resetVolume", "pyxU_Zextents", "pyxSetActiveZDepth", "pyxU_togglePoints",
                                    "tentativePointSelected", "getContext", "getTentative", "getDrawTentPoint",
                                    "getScreenSizeC", "dpFromDoubleC", "mdlModelRef_getUorPerMasterScaleC",
                                    "pyxapp_openToolFrameVisual", "testFnGL"};
// A selection of the library's exports. testFnGL cannot stand here, because the plug-ins show it
// as well and the check below wants these names absent from them.
const char* const kLibraryNames[] = {"makeConnection", "import", "getNextTieIn", "resetCL", "clVertex3d",
                                     "setUpDLM", "dlmTest", "initialize", "genBendIntr", "getSharedMem",
                                     "memoryOverFlowIsImminent", "setUpViewPoint"};

TEST(Builds, EachLibraryShowsOnlyItsOwnNames)
{
    for (const Library& library : kLibraries) {
        // RTLD_NOW resolves all function references at once, so a library with an undefined one
        // fails here and not at some later call.
        void* handle = dlopen(library.path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << library.path << ": " << dlerror();
        for (const char* name : kPluginNames) {
            const bool shown = dlsym(handle, name) != nullptr;
            const bool shared = std::string(name) == "testFnGL";
            // For a link library "MdlMain" gives false || false and must be absent, while
            // "testFnGL" gives false || true and must be found.
            EXPECT_EQ(shown, library.plugin || shared) << library.path << " " << name;
        }
        for (const char* name : kLibraryNames)
            EXPECT_EQ(dlsym(handle, name) != nullptr, !library.plugin) << library.path << " " << name;
        // Nothing of the C++ inside shows.
        EXPECT_EQ(dlsym(handle, "_Z14makeConnectionv"), nullptr) << library.path;
        // C++ lists global variables under their plain names, without mangling, so such a name is
        // looked up as it stands.
        EXPECT_EQ(dlsym(handle, "linkConnected"), nullptr) << library.path;
        // Left loaded, as the host leaves an application it loaded.
    }
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/cadhost_driver_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so both files go first.
        std::remove((dir + "/script").c_str());
        std::remove((dir + "/transcript").c_str());
        rmdir(dir.c_str());
    }
    // Runs the driver as a child process; the transcript's text.
    std::string play(const char* library, const std::string& script)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before the driver opens it.
        std::ofstream(dir + "/script") << script;
        const std::string scriptPath = dir + "/script", transcriptPath = dir + "/transcript";
        char* argv[] = {const_cast<char*>(CADHOST_DRIVER_PATH), const_cast<char*>(library),
                        const_cast<char*>(scriptPath.c_str()), const_cast<char*>(transcriptPath.c_str()), nullptr};
        pid_t child = 0;
        // A failed start returns a text that holds none of the expected lines, so the test fails
        // and prints it.
        if (posix_spawn(&child, CADHOST_DRIVER_PATH, nullptr, nullptr, argv, environ) != 0)
            return "spawn failed";
        int status = 0;
        // Blocks this thread until the driver ends, so the transcript is complete when read; the
        // peers have to answer from other threads meanwhile.
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::ifstream in(transcriptPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir;
};

bool has(const std::string& text, const std::string& line)
{
    // The added newline ties the match to the line's end, so "makeConnection 1" is not met by
    // "makeConnection 10"; the line's start is left open.
    return text.find(line + "\n") != std::string::npos;
}

TEST_F(DriverTest, ThePluginStartsPicksImportsAndUnloads)
{
    // Both picks are answered with this one point, hence the expected length of 0.
    double measured[3] = {1, 2, 3};
    FakePeer peer(linkCommandPort(), [&](const std::string& line) { return modellingProgramReply(line, measured); });
    ASSERT_TRUE(peer.listening());
    // The layers come first so that the pipe is drawn with them: level 5, colour 3 and weight 1
    // return in the "add cone" line below.
    FakeImportPeer importer(Bytes().name("Layers").i32(5).i32(3).i32(1).i32(6).i32(2).name("Pipe").f64s({0, 0, 0, 1, 0, 0, 0.05}).data);
    ASSERT_TRUE(importer.listening());
    const std::string transcript = play(TAMBERXM_PATH,
                                        "main\n"
                                        "view 0 100 80\n"
                                        "command pyxU_idPoint\n"
                                        "datapoint 0 0 5\n"
                                        "datapoint 0 1 5\n"
                                        "menu 0 0\n"
                                        "command pyxU_import\n"
                                        "idle 400\n"
                                        "unload\n");
    EXPECT_TRUE(has(transcript, "MdlMain 0")) << transcript;
    EXPECT_TRUE(has(transcript, "error: length 0.000000m")) << transcript;
    EXPECT_TRUE(has(transcript, "queue 0x02020000 ''")) << transcript;
    EXPECT_TRUE(has(transcript, "add cone colour 3 weight 1 style 0 level 5")) << transcript;
    EXPECT_TRUE(has(transcript, "menu deleted")) << transcript;
    EXPECT_EQ(importer.acks(), 2);
    // Lines are compared whole, including the trailing blank and newline; one match among all the
    // commands is enough.
    bool picked14 = false;
    for (const std::string& line : peer.lines())
        picked14 |= line == "measurePoint 14 5 \n";
    EXPECT_TRUE(picked14);
}

TEST_F(DriverTest, TheJLibraryAsksForItsCellsAndCallsBack)
{
    double measured[3] = {0, 0, 0};
    FakePeer peer(linkCommandPort(), [&](const std::string& line) { return modellingProgramReply(line, measured); });
    ASSERT_TRUE(peer.listening());
    FakeImportPeer importer(Bytes().name("Sphere").f64s({1, 2, 3, 0.5}).name("Pipe").f64s({0, 0, 0, 1, 0, 0, 1}).data);
    ASSERT_TRUE(importer.listening());
    const std::string transcript = play(TAMBERV7_PATH,
                                        "call makeConnection\n"
                                        "callbacks 1\n"
                                        "call import\n"
                                        "idle 400\n");
    EXPECT_TRUE(has(transcript, "makeConnection 1")) << transcript;
    EXPECT_TRUE(has(transcript, "callMdl 100 200")) << transcript;
    // "callbacks 1" registers one entry, so the pipe reaches entry 0, while the sphere needs entry
    // 6 and is dropped.
    EXPECT_EQ(transcript.find("callMdl 106"), std::string::npos) << transcript;
    // Both objects are acknowledged, though only one reached a callback: forwardImportedObject
    // returns true either way.
    EXPECT_TRUE(importer.waitForAcks(2));
    bool v7 = false;
    for (const std::string& line : peer.lines())
        v7 |= line == "getCellPathv7\n";
    EXPECT_TRUE(v7);
}

}  // namespace
