/*
 * Writes the bodies of groups and objects to .sat files in a temporary folder, then reads the
 * folder back to check file names, contents and the list in layers.txt. Members are hung under a
 * group, exportBranchBodies() or saveBodiesSat() writes them under a name derived from the group
 * or object, and files(), read() and restore() inspect the result. Each fixture has its own
 * folder, so the numbering of repeated names starts afresh in every test. Two tests without a
 * fixture cover the helpers that cut a path and turn a name into a file stem.
 */
#include "EntityFixture.h"

#include "modeller/entities/BranchExport.h"
#include "modeller/entities/GenericGroupObjectL.h"

#include "kernel/KernelFile.h"
#include "kernel/Queries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

class BranchExport : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        // A fatal failure here skips the test body but not TearDown(), which then deletes null
        // pointers without effect.
        ASSERT_TRUE(dir.isValid());
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
    }
    void TearDown() override
    {
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    GenericGroupObjectL* addGroup(const char* name, ThreeDEntity* parent = nullptr)
    {
        auto* g = new GenericGroupObjectL(node, parent, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        // The constructor received the parent, but the child list is filled here. Both directions
        // have to agree, as they do in addMember().
        if (parent)
            parent->getChildren().addTail(g);
        else
            node->getObjectList().addTail(g);
        return g;
    }
    PlainObject* addMember(ThreeDEntity* group, BODY* body = nullptr)
    {
        auto* o = new PlainObject(body ? body : makeCube(), node);
        o->setName("Member");
        o->setParentEntity(group);
        group->getChildren().addTail(o);
        return o;
    }
    std::string target() const { return dir.path().toStdString(); }
    QStringList files() const
    {
        // Hidden and system entries are listed too, so a stray file of that sort would make the
        // exact comparisons fail.
        QStringList l = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // The sort is case-sensitive, which puts "Line.sat" before "layers.txt" in the expected
        // lists.
        l.sort();
        return l;
    }
    std::string read(const QString& name) const
    {
        std::ifstream in(dir.filePath(name).toStdString());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The bodies of a written kernel file.
    ENTITY_LIST restore(const QString& name) const
    {
        ENTITY_LIST list;
        FILE* f = std::fopen(dir.filePath(name).toLocal8Bit().constData(), "r");
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // here and the check below avoids the null file. The caller then gets an empty list.
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_TRUE(api_restore_entity_list(f, TRUE, list).ok());
            std::fclose(f);
        }
        return list;
    }
    QTemporaryDir dir;
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

TEST(PathTail, LastComponent)
{
    // A backslash at the very end does not start an empty tail: "dir\sub\" gives "sub\", and a
    // lone backslash gives itself.
    struct Case {
        const char* path;
        const char* tail;
    };
    const Case cases[] = {
        {"a\\b\\c.sat", "c.sat"},
        {"name", "name"},
        {"dir\\sub\\", "sub\\"},
        {"\\", "\\"},
        {"", ""},
        {"a\\", "a\\"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(pathTail(c.path), c.tail) << c.path;
    EXPECT_EQ(pathTail(nullptr), nullptr);
}

TEST(BranchFileStem, NamesSteerNoPath)
{
    // In these rows separators, colons, spaces and leading dots become underscores, while a comma,
    // a question mark or a star ends the stem. "../up" turns into three underscores and "up"; in
    // "..\.." the dots after the separator add nothing.
    struct Case {
        const char* name;
        const char* stem;
    };
    const Case cases[] = {
        {"two words, third", "two_words"},
        {"Pipe?1", "Pipe"},
        {"a/b", "a_b"},
        {"sub\\file", "sub_file"},
        {"C:x", "C_x"},
        {"../up", "___up"},
        {".hidden", "_hidden"},
        {"", ""},
        {"..\\..", "___"},
        {"*", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(branchFileStem(c.name), c.stem) << c.name;
    // The stem is cut at 256 characters, and a null name counts as an empty one.
    EXPECT_EQ(branchFileStem(std::string(300, 'n').c_str()).size(), 256u);
    EXPECT_EQ(branchFileStem(nullptr), "");
}

TEST_F(BranchExport, RepeatedExportsNumberTheirFilesAndListThemInLayers)
{
    GenericGroupObjectL* g = addGroup("two words, third");
    addMember(g);
    addMember(g);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(exportBranchBodies(g, target().c_str(), 1.0), 1);
    EXPECT_STREQ(g->getName(), "two words, third");
    // The first export takes the plain stem and later ones append 1 and 2. The dot sorts before
    // the digits, so the unnumbered file comes first.
    EXPECT_EQ(files(), (QStringList{"layers.txt", "two_words.sat", "two_words1.sat", "two_words2.sat"}));
    // Each export appends one line, the file name without its extension.
    EXPECT_EQ(read("layers.txt"), "two_words\ntwo_words1\ntwo_words2\n");
    EXPECT_EQ(restore("two_words1.sat").count(), 2);
    // The written copies are gone from the kernel; the members keep their bodies.
    for (ThreeDEntity* m : listElements(g->getChildren()))
        EXPECT_NE(m->getBody(), nullptr);
    EXPECT_NE(runLogText().find("ThreeDEntity::saveBodiesSat ==> writing to file ||" + target() + "/two_words2.sat||; "),
              std::string::npos);
}

TEST_F(BranchExport, AnExistingNameIsNeverWrittenThrough)
{
    GenericGroupObjectL* g = addGroup("two words");
    addMember(g);
    const QString outside = QDir(dir.path()).filePath("outside.txt");
    // The link's target does not exist, so the link dangles. A test for existence that follows
    // links would call the name free and create outside.txt through it.
    ASSERT_TRUE(QFile::link(outside, dir.filePath("two_words.sat")));
    exportBranchBodies(g, target().c_str(), 1.0);
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(QFileInfo(dir.filePath("two_words.sat")).isSymLink());
    // The occupied name is passed over and the body goes to the next number.
    EXPECT_EQ(restore("two_words1.sat").count(), 1);
}

TEST_F(BranchExport, ANamelessBranchGetsAFreshTemporaryName)
{
    // The star ends the stem at once and leaves it empty. The replacement name varies, so only its
    // start and its ending are checked.
    GenericGroupObjectL* g = addGroup("*star");
    addMember(g);
    exportBranchBodies(g, target().c_str(), 1.0);
    const QStringList written = files();
    ASSERT_EQ(written.size(), 2) << written.join(" ").toStdString();
    EXPECT_EQ(written[0], "layers.txt");
    EXPECT_TRUE(written[1].startsWith("tmp") && written[1].endsWith(".sat")) << written[1].toStdString();
    // Removing the four characters of ".sat" gives the name listed in layers.txt.
    EXPECT_EQ(read("layers.txt"), written[1].chopped(4).toStdString() + "\n");
}

TEST_F(BranchExport, GroupsWithoutObjectsWriteNothing)
{
    GenericGroupObjectL* g = addGroup("Outer");
    addGroup("Inner", g);
    addGroup("Other", g);
    // The result is 1 even though no file appears, so it does not tell whether anything was
    // written; saveBodiesSat() returns false for the same branch.
    EXPECT_EQ(exportBranchBodies(g, target().c_str(), 1.0), 1);
    EXPECT_TRUE(files().isEmpty());
    ENTITY_LIST list;
    EXPECT_FALSE(saveBodiesSat(g, list, SbWHOLE_BRANCH, 0, target().c_str(), 1.0));
    EXPECT_NE(runLogText().find("ThreeDEntity::saveBodiesSat ==> Empty list !!"), std::string::npos);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(BranchExport, DisabledObjectsGiveNoBodyWhileADisabledGroupStillWrites)
{
    GenericGroupObjectL* g = addGroup("Line");
    addMember(g);
    PlainObject* off = addMember(g);
    off->disable();
    g->disable();
    ENTITY_LIST list;
    EXPECT_TRUE(saveBodiesSat(g, list, SbGROUP_WITHOUT_BODY, SbLIST_IN_LAYERS, target().c_str(), 1.0));
    // After a successful write the list comes back empty. When the file cannot be opened, the last
    // test finds the copy still in it.
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(files(), (QStringList{"Line.sat", "layers.txt"}));
    EXPECT_EQ(restore("Line.sat").count(), 1);
}

TEST_F(BranchExport, ObjectsWriteTheirOwnFilesByMode)
{
    GenericGroupObjectL* g = addGroup("Line");
    addMember(g)->setName("First");
    addMember(g)->setName("Second");
    ENTITY_LIST list;
    // Without SbLIST_IN_LAYERS no layers.txt is written, and each file takes its name from the
    // object instead of the group.
    EXPECT_TRUE(saveBodiesSat(g, list, SbOBJECT, 0, target().c_str(), 1.0));
    EXPECT_EQ(files(), (QStringList{"First.sat", "Second.sat"}));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(BranchExport, TheScaleStaysInTheGeometry)
{
    GenericGroupObjectL* g = addGroup("Scaled");
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1000.0, 10.0, 10.0, body).ok());
    addMember(g, body);
    // Lengths are divided by the scale: 1000 / 1000 = 1 and 10 / 1000 = 0.01. The null transform
    // below shows that the saved geometry itself has the new size.
    exportBranchBodies(g, target().c_str(), 1000.0);
    ENTITY_LIST saved = restore("Scaled.sat");
    ASSERT_EQ(saved.count(), 1);
    BODY* b = static_cast<BODY*>(saved[0]);
    EXPECT_EQ(b->transform(), nullptr);
    const SPAbox box = get_body_box(b);
    EXPECT_NEAR(box.high().x() - box.low().x(), 1.0, 1e-9);
    EXPECT_NEAR(box.high().y() - box.low().y(), 0.01, 1e-9);
}

TEST_F(BranchExport, AFolderThatCannotBeWrittenIsReported)
{
    GenericGroupObjectL* g = addGroup("Line");
    addMember(g);
    // The subfolder is not created, so opening the file in it fails.
    const std::string missing = target() + "/missing";
    ENTITY_LIST list;
    EXPECT_FALSE(saveBodiesSat(g, list, SbWHOLE_BRANCH, 0, missing.c_str(), 1.0));
    EXPECT_NE(runLogText().find("ThreeDEntity::saveBodiesSat ==> Problems opening the file: check for permissions and "
                                "disk space..."),
              std::string::npos);
    EXPECT_EQ(list.count(), 1);  // the copies stay with the caller
}

}  // namespace
