/*
 * Shared support for the solid class tests: it resets the kernel and the process-wide state around
 * each case, builds sample bodies and a model holding the whole class family, and moves entity
 * lists to bytes and back. Saving and restoring both run between opening and closing the string
 * cipher, with the key that SetUp installs. The text helpers then find or alter single records of
 * a saved file. buildEveryClass and expectSameModel form a pair: the second checks the literal
 * values the first put in, by position in the list, so they must be changed together.
 */
#include "SolidsFixture.h"

#include "core/StringCipher.h"
#include "kernel/Booleans.h"
#include "kernel/Construction.h"
#include "kernel/Queries.h"
#include "kernel/Sweep.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

const char* formName(FileForm form)
{
    switch (form) {
    case FileForm::Text:
        return "text";
    case FileForm::Binary:
        return "binary";
    default:
        return "interface";
    }
}

std::string saveList(const ENTITY_LIST& list, FileForm form)
{
    std::string out;
    // The cipher is opened once for the whole list and closed after the last record, and
    // restoreList does the same around its reading. An open that does not return 1 fails the test.
    EXPECT_EQ(openStringCipher(), 1);
    if (form == FileForm::Interface) {
        std::unique_ptr<FileInterface> f(make_binary_file_interface(&out));
        EXPECT_TRUE(api_save_entity_list_file(f.get(), list).ok());
        // The bytes are fetched while the interface still exists; it is destroyed at the end of
        // this block. out is declared outside the block and so outlives it.
        out = file_interface_contents(f.get(), TRUE);
    } else {
        EXPECT_TRUE(save_entity_list_to_string(out, form == FileForm::Text, list).ok());
    }
    closeStringCipher();
    return out;
}

outcome restoreList(const std::string& data, FileForm form, ENTITY_LIST& out)
{
    EXPECT_EQ(openStringCipher(), 1);
    outcome result;
    if (form == FileForm::Interface) {
        // The size is passed along with the pointer because binary data may contain zero bytes.
        std::unique_ptr<FileInterface> f(make_binary_file_interface(data.data(), data.size()));
        result = api_restore_entity_list_file(f.get(), out);
    } else {
        result = restore_entity_list_from_string(data, form == FileForm::Text, out);
    }
    // The cipher is closed on failure too. Tests restore several damaged inputs in a row, and the
    // next open is expected to return 1 again. The outcome is returned unchecked because those
    // tests want it to fail.
    closeStringCipher();
    return result;
}

ENTITY_LIST roundTrip(const ENTITY_LIST& list, FileForm form)
{
    ENTITY_LIST back;
    const outcome r = restoreList(saveList(list, form), form, back);
    EXPECT_TRUE(r.ok()) << formName(form) << " " << r.error_number();
    return back;
}

namespace {
// Runs of white space count as one separator. A stored string with a blank, such as "Group A",
// becomes two tokens, and an empty one leaves no token, so positions after such a string shift.
std::vector<std::string> splitBlanks(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}
}  // namespace

std::vector<std::string> recordTokens(const std::string& text, const std::string& id)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> t = splitBlanks(line);
        // A record must start with the identifier and end with # on the same line. One without any
        // fields gives an empty vector, the same as no match.
        if (t.size() >= 2 && t.front() == id && t.back() == "#")
            return std::vector<std::string>(t.begin() + 1, t.end() - 1);
    }
    return {};
}

std::string replaceRecord(const std::string& text, const std::string& id, const std::vector<std::string>& tokens)
{
    std::istringstream in(text);
    std::string out;
    bool done = false;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> t = splitBlanks(line);
        // Only the first matching record is rewritten; done lets later ones of the same class pass
        // unchanged.
        if (!done && t.size() >= 2 && t.front() == id && t.back() == "#") {
            line = " " + id;
            for (const std::string& s : tokens)
                line += " " + s;
            line += " #";
            done = true;
        }
        // Every line gets a newline, so the result ends in one even where the input did not.
        out += line + "\n";
    }
    return out;
}

BODY* polygonSheet(const std::vector<SPAposition>& pts)
{
    ENTITY_LIST edges;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EDGE* e = nullptr;
        // The modulo closes the outline: with four points the last edge runs from point 3 back to
        // point 0.
        EXPECT_TRUE(api_curve_line(pts[i], pts[(i + 1) % pts.size()], e).ok());
        edges.add(e);
    }
    BODY* body = nullptr;
    EXPECT_TRUE(create_wire_from_edge_list(edges, body).ok());
    FACE* f = nullptr;
    EXPECT_TRUE(api_cover_wire(body->wire(), nullptr, f).ok());
    return body;
}

BODY* makePrism(const std::vector<SPAposition>& outline, double depth)
{
    BODY* b = polygonSheet(outline);
    EXPECT_TRUE(api_body_to_2d(b).ok());
    // The sheet's single face is swept along its normal. The sheet body itself becomes the prism,
    // and no second body is made.
    EXPECT_TRUE(api_sw_face_norm(b->lump()->shell()->face(), TRUE, depth, 0, 0).ok());
    return b;
}

BODY* makeSlab(double t) { return makePrism({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, t); }

std::vector<FACE*> facesOf(BODY* body)
{
    ENTITY_LIST l;
    EXPECT_TRUE(api_get_faces(body, l).ok());
    // The kernel's order is kept. The connector tests take faces[0] and faces[1] of the original,
    // the copy and the restored body, and rely on that order being the same in each.
    std::vector<FACE*> out;
    for (int i = 0; i < l.count(); ++i)
        out.push_back(static_cast<FACE*>(l[i]));
    return out;
}

std::vector<std::pair<std::string, int>>& shownMessages()
{
    // One list serves the whole process and outlives each test, so SetUp empties it.
    static std::vector<std::pair<std::string, int>> shown;
    return shown;
}

namespace {
int answerMessage(const char* text, int kind)
{
    // The text is copied into a string here, so the caller's buffer need not last. The fixed
    // answer 1 lets the calling code go on without a user.
    shownMessages().emplace_back(text, kind);
    return 1;
}

CipherKey testKey()
{
    CipherKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(17 * i + 3);
    return key;
}
}  // namespace

void SolidsTest::SetUp()
{
    ASSERT_EQ(registerSolidClasses(), 14);
    // A modeller left running by earlier code is stopped first, so that the start gives a fresh
    // kernel.
    api_stop_modeller();
    ASSERT_TRUE(api_start_modeller(0).ok());
    api_set_int_option("show_warning_msg", 0);
    selectCipherKeyTable(0);
    setCipherKey(testKey(), 0);
    // These settings live outside the kernel, so restarting it does not undo what an earlier test
    // left in them.
    resetConnectionProcessState();
    suppressAttribSplit = 0;
    preBetaSave = false;
    shownMessages().clear();
    setMessageBoxEntry(answerMessage);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    // The process id keeps test programs that run at the same time from sharing a log file.
    logPath_ = ::testing::TempDir() + "solids_" + std::to_string(::getpid()) + "_" + name + ".log";
    // Opening a stream that is already open fails, so a log left open is closed first and its
    // error flags are cleared.
    if (runLog.is_open())
        runLog.close();
    runLog.clear();
    runLog.open(logPath_, std::ios::out | std::ios::trunc);
}

void SolidsTest::TearDown()
{
    runLog.close();
    std::remove(logPath_.c_str());
    // The recording function is detached, so messages after the test no longer reach the list.
    setMessageBoxEntry(nullptr);
    clearCipherKeys();
    api_stop_modeller();
}

std::string SolidsTest::runLogText()
{
    // The file is read through a second stream, which would miss whatever runLog still holds in
    // its buffer.
    runLog.flush();
    std::ifstream in(logPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string editRecord(const std::string& text, const std::string& id, const std::string& from, const std::string& to)
{
    // The blanks on both sides make the identifier match as a whole word, so one that merely ends
    // or starts the same way is not taken. The leading newline means a record on the first line of
    // the text is not found.
    const std::size_t line = text.find("\n " + id + " ");
    EXPECT_NE(line, std::string::npos) << id;
    if (line == std::string::npos)
        return text;
    const std::size_t end = text.find('\n', line + 1);
    const std::size_t at = text.find(from, line);
    EXPECT_TRUE(at != std::string::npos && at < end) << id << ": " << from;
    // A match beyond the end of the line belongs to another record. The test has already failed at
    // this point, and the text goes back unchanged.
    if (at == std::string::npos || at >= end)
        return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

EveryClassModel buildEveryClass()
{
    EveryClassModel m;
    // The viewpoint comes first because the scan node and the group take it as their parent.
    EXPECT_TRUE(api_node_create(0.1, 0.2, 0.3, 10, 20, 30, 1, nullptr, "Viewpoint 1", m.viewpoint).ok());
    m.viewpoint->registrationState = 3;
    EXPECT_TRUE(api_node_create(0, 0, 1.5, 1, 2, 3, 2, m.viewpoint, "Scan 1", m.scanNode).ok());
    m.scanNode->setImageWindow(4, 5, 600, 700);
    m.scanNode->setImageView(-180, 360, 0.25, 0.5, 1);
    m.scanNode->extraValue = 9;
    // The type 20 is passed in, while the identifier 123 that expectSameModel looks for comes from
    // the call itself.
    EXPECT_TRUE(api_make_group_node(m.viewpoint, nullptr, "Group A", 1, 20, 1, m.group).ok());
    EXPECT_TRUE(inBracket([&] { m.group->setTransform(translate_transf(SPAvector(1, 2, 3))); }).ok());
    EXPECT_TRUE(api_make_cuboid(1, 2, 3, m.body).ok());
    EXPECT_TRUE(inBracket([&] {
                    m.plan = ACIS_NEW ENTITY_FLOORPLAN(2, 1, "plans\\floor.dxf", SPAposition(12.5, -3, 0), 30.5f, 2.0f, 1,
                                                       SPAposition(-1, -2, 0), SPAposition(3, 4, 0), -5.0f, 50.0f, 1.75f, 1.0f,
                                                       2.0f, 3.0f, 4.0f);
                    // Two pictures hang on one plan to show that their order survives. The second
                    // direction, 0.1f, has no exact binary value and must still come back
                    // unchanged.
                    ACIS_NEW ATTRIB_GIFIMAGE(1, m.plan, 1, "photos\\p1.jpg", SPAposition(1.5, 2.5, 0), 45.25f);
                    ACIS_NEW ATTRIB_GIFIMAGE(1, m.plan, 0, "photos\\p2.jpg", SPAposition(-1, -1, 0), 0.1f);
                    ACIS_NEW ATTRIB_NODE_PTR(m.body, m.scanNode, 7, "Pipe_1", m.group);
                    ATTRIB_FT* ft = ACIS_NEW ATTRIB_FT(m.body, 0, nullptr);
                    ft->setColour(1.0, 0.5, 0.0);
                    ft->setParameter(4, 12.5);
                    ACIS_NEW ATTRIB_KEY_STRING(m.body, "key=value;other=2", nullptr);
                    ACIS_NEW ATTRIB_FLOORPLANPTR(1, m.body, m.plan);
                    ACIS_NEW ATTRIB_LABEL(m.body, "label_on_body", nullptr);
                    ACIS_NEW ATTRIB_TRV(m.body);
                    const std::vector<FACE*> faces = facesOf(m.body);
                    // The connectors face opposite ways along z, three units apart, and are then
                    // joined to each other. They exercise links between attributes of different
                    // faces.
                    auto* a = ACIS_NEW ATTRIB_CONNECT(faces[0], SPAposition(0.5, 1, 0), SPAvector(0, 0, -1), SPAvector(1, 0, 0),
                                                      0, 0);
                    auto* b = ACIS_NEW ATTRIB_CONNECT(faces[1], SPAposition(0.5, 1, 3), SPAvector(0, 0, 1), SPAvector(1, 0, 0),
                                                      0, 1);
                    a->connectTo(b, false);
                    ACIS_NEW ATTRIB_IDD(faces[0], 876);
                    // The mask is given with its full path, but only the last folder and the file
                    // name are kept: "masks\\cloud1.msk".
                    ACIS_NEW ATTRIB_SUBMASK(m.group, "C:\\scans\\masks\\cloud1.msk", "scan1.xyzim", 0.1, 0.2, 0.3, 4, 5, 6, 10, 20,
                                            300, 400);
                    // This label has no owner through which a save could reach it, so it goes into
                    // the list itself.
                    m.freeLabel = ACIS_NEW ATTRIB_LABEL(nullptr, "free_text", nullptr);
                    m.bareEntity = ACIS_NEW ENTITY_TRV;
                }).ok());
    // The order is a contract: tests index the restored list by it, and the body's place makes it
    // record 4, which the damaged link test names as $4.
    for (ENTITY* e : std::initializer_list<ENTITY*>{m.viewpoint, m.scanNode, m.plan, m.group, m.body, m.freeLabel,
                                                    m.bareEntity})
        m.list.add(e);
    return m;
}

void expectSameModel(const EveryClassModel& m, const ENTITY_LIST& back, const char* form)
{
    SCOPED_TRACE(form);
    // A failed ASSERT leaves only this function; the calling test carries on. The count is checked
    // first because the indexing below relies on it.
    ASSERT_EQ(back.count(), 7);
    ASSERT_TRUE(isAcisNode(back[0]));
    ASSERT_TRUE(isAcisNode(back[1]));
    auto* vp = static_cast<AcisNode*>(back[0]);
    auto* sn = static_cast<AcisNode*>(back[1]);
    EXPECT_EQ(vp->level, 1);
    EXPECT_EQ(vp->registrationState, 3);
    EXPECT_STREQ(vp->getName(), "Viewpoint 1");
    EXPECT_DOUBLE_EQ(vp->rotation[2], 0.3);
    EXPECT_DOUBLE_EQ(vp->translation[1], 20);
    // Links are compared with the restored entities, not with those of the source model, so a link
    // still leading to the old model would fail.
    EXPECT_EQ(sn->parent, vp);
    EXPECT_EQ(sn->level, 2);
    EXPECT_EQ(sn->extraValue, 9);
    int w[4];
    EXPECT_TRUE(sn->getImageWindow(w[0], w[1], w[2], w[3]));
    EXPECT_EQ(w[3], 700);
    double v[4];
    EXPECT_TRUE(sn->getImageView(v[0], v[1], v[2], v[3]));
    EXPECT_DOUBLE_EQ(v[0], -180);
    EXPECT_DOUBLE_EQ(v[2], 0.25);

    ASSERT_EQ(back[2]->identity(0), ENTITY_FLOORPLAN_TYPE);
    auto* plan = static_cast<ENTITY_FLOORPLAN*>(back[2]);
    EXPECT_STREQ(plan->getPlanFileName(), "plans\\floor.dxf");
    EXPECT_EQ(plan->getOrigin().x(), 12.5);
    EXPECT_EQ(plan->getDirection(), 30.5f);
    EXPECT_EQ(plan->getEyeHeightDbleClick(), 1.75f);
    EXPECT_EQ(plan->getPlanRefPntY(), 4.0f);
    EXPECT_EQ(plan->getWindowMaxEdgeCorner().y(), 4);
    auto* pic = static_cast<ATTRIB_GIFIMAGE*>(find_leaf_attrib(plan, ATTRIB_GIFIMAGE_TYPE));
    ASSERT_NE(pic, nullptr);
    EXPECT_STREQ(pic->getFileName(), "photos\\p1.jpg");
    EXPECT_EQ(pic->getViewerShown(), 1);
    EXPECT_EQ(pic->getDirection(), 45.25f);
    auto* pic2 = static_cast<ATTRIB_GIFIMAGE*>(find_next_leaf_attrib(pic));
    ASSERT_NE(pic2, nullptr);
    EXPECT_EQ(pic2->getDirection(), 0.1f);
    EXPECT_EQ(find_next_leaf_attrib(pic2), nullptr);

    ASSERT_TRUE(isGroupNode(back[3]));
    auto* group = static_cast<GroupNode*>(back[3]);
    EXPECT_EQ(group->getType(), 20);
    EXPECT_EQ(group->getIdentifier(), 123);
    EXPECT_EQ(group->getParent(), vp);
    ASSERT_NE(group->getTransform(), nullptr);
    EXPECT_EQ(group->getTransform()->transform().translation().z(), 3);
    ATTRIB_SUBMASK* mask = findSubMaskAttrib(group, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_STREQ(mask->getSubMaskName(), "masks\\cloud1.msk");
    EXPECT_EQ(mask->getTranslation().z(), 6);
    EXPECT_EQ(mask->getWindow3(), 400);

    ASSERT_TRUE(is_BODY(back[4]));
    auto* body = static_cast<BODY*>(back[4]);
    ATTRIB_NODE_PTR* np = findNodePtrAttrib(body);
    ASSERT_NE(np, nullptr);
    EXPECT_EQ(np->node, sn);
    EXPECT_EQ(np->parentEntity, group);
    EXPECT_EQ(np->objectType, 7);
    EXPECT_STREQ(np->getName(), "Pipe_1");
    ATTRIB_FT* ft = findFeaturesAttrib(body);
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(ft->getFlags(), 0x87);
    EXPECT_EQ(ft->getParameter(4), 12.5);
    ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body);
    ASSERT_NE(ks, nullptr);
    EXPECT_EQ(ks->getText(), "key=value;other=2");
    auto* fpp = static_cast<ATTRIB_FLOORPLANPTR*>(find_leaf_attrib(body, ATTRIB_FLOORPLANPTR_TYPE));
    ASSERT_NE(fpp, nullptr);
    EXPECT_EQ(fpp->getFloorPlan(), plan);
    ASSERT_NE(findLabelAttrib(body), nullptr);
    EXPECT_STREQ(findLabelAttrib(body)->label, "label_on_body");
    // The leaf search asks for the exact class, so the other attributes on the body, which derive
    // from ATTRIB_TRV, do not satisfy it.
    EXPECT_NE(find_leaf_attrib(body, ATTRIB_TRV_TYPE), nullptr);
    const std::vector<FACE*> faces = facesOf(body);
    ATTRIB_CONNECT* a = findConnectAttrib(faces[0]);
    ATTRIB_CONNECT* b = findConnectAttrib(faces[1]);
    ASSERT_TRUE(a && b);
    // The pairing is checked from both ends, since each connector holds its own link.
    EXPECT_EQ(a->getConnectedPartner(), b);
    EXPECT_EQ(b->getConnectedPartner(), a);
    EXPECT_EQ(b->getPosition().z(), 3);
    ASSERT_NE(findIdentifyAttrib(faces[0]), nullptr);
    EXPECT_EQ(findIdentifyAttrib(faces[0])->reference, 876);

    ASSERT_EQ(back[5]->identity(0), ATTRIB_LABEL_TYPE);
    EXPECT_STREQ(static_cast<ATTRIB_LABEL*>(back[5])->label, "free_text");
    EXPECT_EQ(static_cast<ATTRIB_LABEL*>(back[5])->entity(), nullptr);
    // Level 0 gives the object's own class, so a class derived from ENTITY_TRV would not pass.
    EXPECT_EQ(back[6]->identity(0), ENTITY_TRV_TYPE);
    (void)m;
}
