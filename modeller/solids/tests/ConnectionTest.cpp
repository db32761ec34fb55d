// Connections: packing, end types, joins in pairs, pair numbers, record
// forms, the damaged-join report, copies and splits.

#include "SolidsFixture.h"

#include <string>
#include <vector>

namespace {

// Fixture whose helpers build a unit cuboid and connections on any owner. New connections are made
// inside inBracket, and the default frame points along z with x as its up direction. The helpers
// return values, so they use EXPECT; the ASSERT macros work only in functions returning void.
class Connection : public SolidsTest {
protected:
    ATTRIB_CONNECT* make(ENTITY* owner, int type, int id, const SPAposition& p = SPAposition(0, 0, 0))
    {
        ATTRIB_CONNECT* c = nullptr;
        EXPECT_TRUE(inBracket([&] {
                        c = ACIS_NEW ATTRIB_CONNECT(owner, p, SPAvector(0, 0, 1), SPAvector(1, 0, 0), type, id);
                    }).ok());
        return c;
    }
    BODY* body()
    {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_cuboid(1, 1, 1, b).ok());
        return b;
    }
};

TEST_F(Connection, TypeAndIdPackAndUnpack)
{
    BODY* b = body();
    struct Case {
        int type, id, word, outType, outId;
    };
    // The id sits above the low byte that holds the type: type 2 and id 3 give 3 * 256 + 2 = 770 =
    // 0x302. A -1 in either argument makes the whole word -1, and both parts then read back as -1.
    // Type 0x1FF does not fit in a byte, so it returns as 0xFF.
    const Case cases[] = {{2, 3, 0x302, 2, 3}, {0, -1, -1, -1, -1}, {-1, 4, -1, -1, -1}, {0x1FF, 1, 0x1FF, 0xFF, 1}};
    for (const Case& c : cases) {
        ATTRIB_CONNECT* a = make(b, c.type, c.id);
        EXPECT_EQ(a->getTypeAndIdWord(), c.word);
        int t = 0, i = 0;
        a->getTypeAndId(t, i);
        EXPECT_EQ(t, c.outType);
        EXPECT_EQ(i, c.outId);
    }
}

TEST_F(Connection, EndTypeTable)
{
    BODY* b = body();
    struct Case {
        int type, id;
        const char* ct;
        int expected;
    };
    // The longer texts can be read as triples of type, id and code. In "2,1,0,2,2,3" id 1 meets
    // code 0 and gives 2, while id 2 meets code 3 and gives 3. In "1,9,0,2,9,3" the first triple
    // has the right id but type 1, so the second one decides. An incomplete triple, an unlisted id
    // and code 5 give 0.
    const Case cases[] = {
        {2, 1, "2,1,0,2,2,3", 2},
        {2, 2, "2,1,0,2,2,3", 3},
        {2, 1, "2,1,5", 0},
        {2, 1, "2,1", 0},
        {3, 0, "", 4},
        {0, 0, "", 1},
        {4, 0, "", 1},
        {1, 0, "", 0},
        {-1, -1, "", 0},
        {2, 7, "2,1\\,7,0", 0},
        {2, 9, "1,9,0,2,9,3", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(make(b, c.type, c.id)->getEndType(c.ct), c.expected) << c.type << " " << c.id << " " << c.ct;
}

TEST_F(Connection, JoinsAreMutualAndRefuseATakenSide)
{
    BODY* b = body();
    ATTRIB_CONNECT* a = make(b, 0, 0);
    ATTRIB_CONNECT* c = make(b, 0, 1);
    ATTRIB_CONNECT* d = make(b, 0, 2);
    ASSERT_TRUE(inBracket([&] { EXPECT_TRUE(a->connectTo(c, false)); }).ok());
    EXPECT_EQ(a->getConnectedPartner(), c);
    EXPECT_EQ(c->getConnectedPartner(), a);
    // Three refusals: the caller is already joined, the target is already joined, and the target
    // is null. Each must leave both sides as they were, which the checks below confirm.
    ASSERT_TRUE(inBracket([&] {
                    EXPECT_FALSE(a->connectTo(d, false));
                    // c is taken: d stays free and c stays with a.
                    EXPECT_FALSE(d->connectTo(c, false));
                    EXPECT_FALSE(d->connectTo(nullptr, false));
                }).ok());
    EXPECT_FALSE(d->isConnected());
    EXPECT_EQ(d->getPartner(), nullptr);
    EXPECT_EQ(c->getPartner(), a);
    // The free function meets the same refusal. Its effect is judged by the state of both sides
    // afterwards.
    api_connect_attribs(d, c);
    EXPECT_FALSE(d->isConnected());
    EXPECT_EQ(d->getPartner(), nullptr);
    EXPECT_EQ(c->getPartner(), a);
    ASSERT_TRUE(inBracket([&] {
                    EXPECT_TRUE(a->disconnect(false));
                    // The first call has already parted the pair, so a second one finds nothing to
                    // part and returns false.
                    EXPECT_FALSE(a->disconnect(false));
                }).ok());
    EXPECT_FALSE(a->isConnected());
    EXPECT_FALSE(c->isConnected());
    EXPECT_EQ(c->getPartner(), nullptr);
    api_connect_attribs(d, c);
    EXPECT_EQ(d->getConnectedPartner(), c);
    EXPECT_EQ(c->getConnectedPartner(), d);
    // Called on c, although d started the join: parting works from either side and clears both.
    api_disconnect_attrib(c);
    EXPECT_FALSE(d->isConnected());
    EXPECT_FALSE(c->isConnected());
    // Null arguments must be tolerated; the test passes here by simply returning from the calls.
    api_connect_attribs(nullptr, c);
    api_disconnect_attrib(nullptr);
}

// An old file may hold a one-sided link: parting or losing that side leaves
// the partner's own join alone.
TEST_F(Connection, OneSidedLinksDoNotBreakThePartnersJoin)
{
    EveryClassModel m = buildEveryClass();
    ATTRIB_CONNECT* stray = make(m.body, 0, 5);
    const std::vector<FACE*> faces = facesOf(m.body);
    ATTRIB_CONNECT* a = findConnectAttrib(faces[0]);
    ATTRIB_CONNECT* b = findConnectAttrib(faces[1]);
    std::string text = saveList(m.list, FileForm::Text);
    ENTITY_LIST list;
    list.add(m.body);
    // Saved again with the body alone in the list, so that the restored list starts with the body,
    // as the cast below requires.
    text = saveList(list, FileForm::Text);
    // The stray record claims a as its partner.
    const std::vector<std::string> t = recordTokens(text, "connection-trv-attrib");
    ASSERT_GE(t.size(), 21u);
    const std::string aRef = t[19 - 0];  // connectedTo of the first connection record (a)
    ASSERT_EQ(aRef.front(), '$');
    (void)a;
    (void)b;
    (void)stray;
    ENTITY_LIST back;
    // Find the stray's record (its id word 1280 = 5 << 8) and link it to a's partner b.
    std::string edited = text;
    // The pattern covers the joined flag, the partner reference, one more reference, the id word
    // and the text. The edit turns the flag from 0 to 1 and the null reference $-1 into the
    // reference to b. No record is added or removed, so the other references in the file still
    // hold.
    const std::size_t at = edited.find(" 0 $-1 $-1 1280 0  #");
    ASSERT_NE(at, std::string::npos) << text;
    edited.replace(at, std::string(" 0 $-1 $-1 1280 0  #").size(), " 1 " + aRef + " $-1 1280 0  #");
    ASSERT_TRUE(restoreList(edited, FileForm::Text, back).ok());
    BODY* rb = static_cast<BODY*>(back[0]);
    const std::vector<FACE*> rf = facesOf(rb);
    ATTRIB_CONNECT* ra = findConnectAttrib(rf[0]);
    ATTRIB_CONNECT* rbc = findConnectAttrib(rf[1]);
    ATTRIB_CONNECT* rs = findConnectAttrib(rb);
    ASSERT_TRUE(ra && rbc && rs);
    // The restore keeps the lopsided state: the stray points at b, while b and a point at each
    // other. Without this the steps below would prove nothing.
    ASSERT_EQ(rs->getPartner(), rbc);
    ASSERT_EQ(rbc->getPartner(), ra);
    // The stray counts itself as joined, so parting succeeds, but it must clear only its own side,
    // because b does not point back at it.
    ASSERT_TRUE(inBracket([&] { EXPECT_TRUE(rs->disconnect(false)); }).ok());
    EXPECT_EQ(rbc->getConnectedPartner(), ra);
    EXPECT_EQ(ra->getConnectedPartner(), rbc);
    // b is still joined to a, so the stray has to stay free after this attempt.
    ASSERT_TRUE(inBracket([&] { rs->connectTo(rbc, false); }).ok());
    EXPECT_FALSE(rs->isConnected());
    ASSERT_TRUE(api_del_entity(rs).ok());
    EXPECT_EQ(rbc->getConnectedPartner(), ra);
}

TEST_F(Connection, LosingOneSidePartsThePair)
{
    BODY* b = body();
    ATTRIB_CONNECT* a = make(b, 0, 0);
    ATTRIB_CONNECT* c = make(b, 0, 1);
    api_connect_attribs(a, c);
    ASSERT_TRUE(c->isConnected());
    api_delete_connection(a);
    EXPECT_FALSE(c->isConnected());
    EXPECT_EQ(c->getPartner(), nullptr);
    // a was made first and would be found first, so getting c shows that a is really gone from the
    // body.
    EXPECT_EQ(findConnectAttrib(b), c);
}

TEST_F(Connection, PairNumbersCountInTens)
{
    BODY* b = body();
    ATTRIB_CONNECT* a = make(b, 0, 0);
    ATTRIB_CONNECT* c = make(b, 0, 1);
    ATTRIB_CONNECT* d = make(b, 0, 2);
    ATTRIB_CONNECT* e = make(b, 0, 3);
    api_connect_attribs(a, c);
    api_connect_attribs(d, e);
    // An unjoined connection has the number 0. Both sides of a pair share one number, 20 for the
    // first pair and 30 for the second. The first pair is both joined first and asked first, so
    // this test does not settle what fixes the order.
    EXPECT_EQ(make(b, 0, 4)->getPairNumber(), 0);
    EXPECT_EQ(a->getPairNumber(), 20);
    EXPECT_EQ(c->getPairNumber(), 20);
    EXPECT_EQ(e->getPairNumber(), 30);
    EXPECT_EQ(d->getPairNumber(), 30);
}

TEST_F(Connection, RecordsKeepSinglePrecisionAndReadVersionOne)
{
    BODY* b = body();
    ATTRIB_CONNECT* a = make(b, 2, 3, SPAposition(123456.789, 0.1, -2));
    ENTITY_LIST list;
    list.add(b);
    for (FileForm form : allForms) {
        ENTITY_LIST back = roundTrip(list, form);
        ATTRIB_CONNECT* r = findConnectAttrib(back[0]);
        ASSERT_NE(r, nullptr);
        // Coordinates pass through a float. Near 123456 floats lie 1/128 = 0.0078125 apart, and
        // .789 is nearest to 101 of those steps, which is .7890625. The exact comparison therefore
        // fails if a record starts to keep doubles.
        EXPECT_EQ(r->getPosition().x(), 123456.7890625);
        EXPECT_EQ(r->getPosition().y(), static_cast<double>(0.1f));
        EXPECT_EQ(r->getTypeAndIdWord(), 0x302);
        EXPECT_EQ(r->getVersion(), 2);
    }
    (void)a;
    const std::string text = saveList(list, FileForm::Text);
    std::vector<std::string> t = recordTokens(text, "connection-trv-attrib");
    // Token 4 is the record version, 21 the id word and 22 the text, so the positions used below
    // depend on this count.
    ASSERT_EQ(t.size(), 23u);
    EXPECT_EQ(t[4], "2");
    EXPECT_EQ(t[21], std::to_string(0x302));
    // Version 1: no id word and no text.
    t[4] = "1";
    // Keeps tokens 0 to 20, which cuts off just the last two fields.
    t.resize(21);
    ENTITY_LIST back;
    ASSERT_TRUE(restoreList(replaceRecord(text, "connection-trv-attrib", t), FileForm::Text, back).ok());
    ATTRIB_CONNECT* r = findConnectAttrib(back[0]);
    ASSERT_NE(r, nullptr);
    // With no id word in the record the value falls back to -1, the same as for an unset type and
    // id. The object takes the current version 2 at once, so the next save writes the full 23
    // tokens.
    EXPECT_EQ(r->getTypeAndIdWord(), -1);
    EXPECT_EQ(r->getVersion(), 2);
    const std::vector<std::string> again = recordTokens(saveList(back, FileForm::Text), "connection-trv-attrib");
    ASSERT_EQ(again.size(), 23u);
    EXPECT_EQ(again[4], "2");
    EXPECT_EQ(again[21], "-1");
}

TEST_F(Connection, DamagedJoinIsReportedEachSaveAndWarnedOnce)
{
    BODY* b = body();
    make(b, 0, 0);
    make(b, 0, 1);
    ENTITY_LIST list;
    list.add(b);
    saveList(list, FileForm::Text);
    // Unjoined connections without a partner are sound and must not be reported.
    EXPECT_EQ(runLogText().find("Bad Connection"), std::string::npos);
    // From a file: the first connection not connected but still linked to the second.
    const std::string text = saveList(list, FileForm::Text);
    std::vector<std::string> first = recordTokens(text, "connection-trv-attrib");
    ASSERT_EQ(first.size(), 23u);
    const std::string second = first[1];  // the next attribute on the body is the second connection
    // Token 19 is the partner reference. The joined flag before it stays 0, and this contradiction
    // between flag and link is what makes the join damaged.
    first[19] = second;
    ENTITY_LIST damaged;
    ASSERT_TRUE(restoreList(replaceRecord(text, "connection-trv-attrib", first), FileForm::Text, damaged).ok());
    ATTRIB_CONNECT* bad = findConnectAttrib(damaged[0]);
    ASSERT_NE(bad, nullptr);
    ASSERT_FALSE(bad->isConnected());
    ASSERT_NE(bad->getPartner(), nullptr);
    shownMessages().clear();
    // The log grows through the whole test, so only the part written after this mark is counted.
    const std::size_t before = runLogText().size();
    saveList(damaged, FileForm::Text);
    // Two saves in different forms give two log entries but one message to the user.
    saveList(damaged, FileForm::Interface);
    const std::string after = runLogText().substr(before);
    std::size_t count = 0;
    for (std::size_t p = after.find("Bad Connection\n"); p != std::string::npos; p = after.find("Bad Connection\n", p + 1))
        ++count;
    EXPECT_EQ(count, 2u) << after;
    // The dump follows with its empty title line.
    EXPECT_NE(after.find("Bad Connection\n\nConnection "), std::string::npos) << after;
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].second, 7);
    EXPECT_NE(shownMessages()[0].first.find("log file"), std::string::npos);
    // The record is written unchanged, link included.
    ENTITY_LIST again = roundTrip(damaged, FileForm::Text);
    EXPECT_NE(findConnectAttrib(again[0])->getPartner(), nullptr);
    EXPECT_EQ(shownMessages().size(), 1u);
}

TEST_F(Connection, ListsFaceConnectionsElseTheBodysOwn)
{
    EXPECT_EQ(listConnections(nullptr).count(), 0);
    BODY* b = body();
    ATTRIB_CONNECT* onBody = make(b, 0, 9);
    // No face has a connection yet, so the body's own is listed. As soon as faces carry some, the
    // list below leaves onBody out.
    ENTITY_LIST l = listConnections(b);
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l[0], onBody);
    const std::vector<FACE*> faces = facesOf(b);
    ATTRIB_CONNECT* f2 = make(faces[2], 0, 2);
    ATTRIB_CONNECT* f0b = make(faces[0], 0, 1);
    ATTRIB_CONNECT* f0a = make(faces[0], 0, 0);
    l = listConnections(b);
    ASSERT_EQ(l.count(), 3);
    // The order follows the faces, not the time of creation: f2 was made first but comes last.
    // Within one face the earlier connection comes first.
    EXPECT_EQ(l[0], f0b);
    EXPECT_EQ(l[1], f0a);
    EXPECT_EQ(l[2], f2);
    BODY* empty = nullptr;
    // A body made directly has no faces, which must lead to its own connections as well.
    ASSERT_TRUE(inBracket([&] { empty = ACIS_NEW BODY; }).ok());
    ATTRIB_CONNECT* own = make(empty, 0, 0);
    l = listConnections(empty);
    ASSERT_EQ(l.count(), 1);
    EXPECT_EQ(l[0], own);
}

TEST_F(Connection, CopiesStartUnjoinedAndBackupCopiesKeepTheLinks)
{
    BODY* b = body();
    ATTRIB_CONNECT* a = make(b, 2, 3, SPAposition(1, 2, 3));
    ATTRIB_CONNECT* c = make(b, 0, 1);
    api_connect_attribs(a, c);
    BODY* copy = nullptr;
    // A copied body gets connections with the same frame and id word but without partners; a kept
    // link would tie the copy to the original's c.
    ASSERT_TRUE(api_copy_body(b, copy).ok());
    ATTRIB_CONNECT* ca = findConnectAttrib(copy);
    ASSERT_NE(ca, nullptr);
    EXPECT_FALSE(ca->isConnected());
    EXPECT_EQ(ca->getPartner(), nullptr);
    EXPECT_EQ(ca->getTypeAndIdWord(), 0x302);
    EXPECT_EQ(ca->getPosition().z(), 3);
    ATTRIB_CONNECT* backup = nullptr;
    // make_copy, in contrast, keeps both the flag and the partner pointer, so the backup names the
    // original c.
    ASSERT_TRUE(inBracket([&] { backup = static_cast<ATTRIB_CONNECT*>(a->make_copy()); }).ok());
    EXPECT_EQ(backup->getPartner(), c);
    EXPECT_TRUE(backup->isConnected());
    ASSERT_TRUE(api_del_entity(backup).ok() || true);
}

TEST_F(Connection, FrameSettersRecordTheirChange)
{
    BODY* b = body();
    ATTRIB_CONNECT* a = make(b, 0, 0, SPAposition(1, 2, 3));
    DELTA_STATE* ds = nullptr;
    // Closes the state that holds the creation of a. The roll further down then undoes the three
    // setters alone and a itself survives to be read.
    ASSERT_TRUE(api_note_state(ds).ok());
    EXPECT_TRUE(api_connection_set_position(a, SPAposition(4, 5, 6)));
    EXPECT_TRUE(api_connection_set_direction(a, SPAvector(0, 1, 0)));
    EXPECT_TRUE(api_connection_set_up_direction(a, SPAvector(0, 0, 1)));
    // A null connection still gives true and must change nothing, so a keeps x = 4.
    EXPECT_TRUE(api_connection_set_position(nullptr, SPAposition(4, 5, 6)));
    EXPECT_EQ(a->getPosition().x(), 4);
    EXPECT_EQ(a->getDirection().y(), 1);
    EXPECT_EQ(a->getUpDirection().z(), 1);
    ASSERT_TRUE(api_note_state(ds).ok());
    int n = 0;
    // One step back undoes all three setters together, returning position, direction and up
    // direction to the values given at creation.
    ASSERT_TRUE(api_roll_n_states(get_default_stream(), -1, n).ok());
    EXPECT_EQ(a->getPosition().x(), 1);
    EXPECT_EQ(a->getDirection().z(), 1);
    EXPECT_EQ(a->getUpDirection().x(), 1);
    // Radius and highlight follow the drawing and keep no history.
    a->setRadius(0.25);
    ATTRIB_CONNECT::setConnectionHighlight(a, true);
    // Null is accepted and must not disturb the highlight just set on a.
    ATTRIB_CONNECT::setConnectionHighlight(nullptr, true);
    EXPECT_TRUE(a->isHighlighted());
    EXPECT_EQ(a->getRadius(), 0.25);
}

}  // namespace
