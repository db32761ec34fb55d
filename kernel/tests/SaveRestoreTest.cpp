/*
 * Saves entity lists in the text and the binary form, restores them and checks that the model
 * comes back equal, or that a damaged file is refused with the right error and an empty list. Many
 * tests share one route: build a list, save it to a string, perhaps alter the bytes, restore into
 * a second list, then compare both through model_text(). Error 1402 stands for a malformed header
 * or token, 1403 for a version that cannot be used and 1404 for records that do not fit together.
 * Some tests read the global logs g_unfixed_pointers and g_save_order, which have to be cleared
 * right before the step they observe.
 */
#include "TestEntities.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Splits at newlines and drops them. A newline at the very end adds no empty line, so "a\nb\n"
// gives two lines and back() is the last line with text.
std::vector<std::string> lines_of(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

// The text form without info lines: equal texts mean equal models, pointers included.
std::string model_text(const ENTITY_LIST& list)
{
    int major = 0, minor = 0;
    // Version 1.6 is written without the info lines, one of which holds the date and would make
    // equal models differ. The save version is global, so the one in force is remembered here and
    // put back before the outcome is tested.
    api_get_save_version(major, minor);
    api_save_version(1, 6);
    std::string s;
    const outcome r = save_entity_list_to_string(s, TRUE, list);
    api_save_version(major, minor);
    EXPECT_TRUE(r.ok());
    return s;
}

// Supplies the model that many tests share. The three pointers are null until build() runs and
// then lead to entities of the list it returned, so that a test can compare a restored attribute
// with the one that was saved.
class SaveRestore : public KernelTest {
protected:
    // Every kernel kind plus program-style attributes of every token kind.
    ENTITY_LIST build()
    {
        EveryTokenList made;
        EXPECT_TRUE(make_every_token_list(made).ok());
        tokens = made.tokens;
        group = made.group;
        free_attrib = made.free_attrib;
        return made.list;
    }
    TOKENS_ATTRIB* tokens = nullptr;
    GROUPISH* group = nullptr;
    DEEP_ATTRIB* free_attrib = nullptr;
};

// Compares twice: the whole model through its text, then single fields against literal values. The
// second comparison is needed because a field that the save dropped would be missing from both
// texts and go unnoticed in the first.
TEST_F(SaveRestore, EveryKindRoundTripsThroughTextAndBinary)
{
    const ENTITY_LIST list = build();
    const std::string original = model_text(list);
    for (logical text : {TRUE, FALSE}) {
        std::string data;
        ASSERT_TRUE(save_entity_list_to_string(data, text, list).ok());
        ENTITY_LIST back;
        const outcome r = restore_entity_list_from_string(data, text, back);
        ASSERT_TRUE(r.ok()) << find_err_mess(r.error_number());
        ASSERT_EQ(back.count(), list.count());
        for (int i = 0; i < list.count(); ++i) {
            // A restore makes new entities; it must not hand back the ones that were saved.
            EXPECT_NE(back[i], list[i]);
            EXPECT_STREQ(back[i]->type_name(), list[i]->type_name());
        }
        EXPECT_EQ(model_text(back), original) << (text ? "text" : "binary");

        // Entities come back in the order in which they were listed, so the first is the cube and
        // the last the free-standing attribute.
        BODY* cube = static_cast<BODY*>(back[0]);
        auto* t = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(cube, TOKENS_ATTRIB_TYPE));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->i, -123456);
        // Wider than 32 bits, so a long cut to an int on the way would show.
        EXPECT_EQ(t->l, 9876543210L);
        EXPECT_EQ(t->s, -321);
        EXPECT_EQ(t->c, 'Q');
        // This value needs exactly the 24 significant bits of a float (17 before the point, 7
        // after), so it has to come back without any rounding.
        EXPECT_EQ(static_cast<double>(t->f), 123456.7890625);
        // 0.1 has no exact binary form; equality holds only if the text carries enough digits to
        // name the same double.
        EXPECT_EQ(t->d, 0.1);
        // Blanks and # separate tokens and records in the text form, so a string that holds them
        // must be read by its length.
        EXPECT_STREQ(t->text, "with blanks  and # hash");
        // The link leads to a face inside the cube, not to a listed entity, and must reach the
        // restored cube's own second face.
        EXPECT_EQ(t->link, cube->lump()->shell()->face()->next());
        // The type is confirmed before the cast below, which does not check it itself.
        ASSERT_TRUE(t->link2 && t->link2->identity(2) == GROUPISH_TYPE);
        auto* g = static_cast<GROUPISH*>(t->link2);
        EXPECT_STREQ(g->name, "group name");
        ASSERT_NE(g->transform_ptr, nullptr);
        EXPECT_EQ(g->transform_ptr->transform(), group->transform_ptr->transform());
        EXPECT_EQ(t->vec, tokens->vec);
        EXPECT_EQ(t->pos, tokens->pos);
        EXPECT_TRUE(t->flag);
        EXPECT_EQ(t->sense, REVERSED);
        auto* e = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(cube->lump()->shell()->face(), TOKENS_ATTRIB_TYPE));
        ASSERT_NE(e, nullptr);
        // The second attribute, on the first face, holds a float that is not exact in binary and a
        // very long string.
        EXPECT_EQ(e->f, 0.1f);
        EXPECT_EQ(std::strlen(e->text), 2047u);
        // Chain order and the free-standing attribute.
        EXPECT_EQ(cube->attrib(), t);
        EXPECT_EQ(find_next_leaf_attrib(t), nullptr);
        ASSERT_TRUE(is_ATTRIB(back[list.count() - 1]));
        EXPECT_EQ(static_cast<ATTRIB*>(back[list.count() - 1])->entity(), nullptr);
        EXPECT_EQ(static_cast<DEEP_ATTRIB*>(back[list.count() - 1])->value, 7);
    }
}

// A vertex's edges come back in order whatever their number: none, a few,
// and more than a vertex's usual handful.
TEST_F(SaveRestore, AVertexKeepsItsEdgesInOrderWhateverTheirNumber)
{
    // The counts 15, 16 and 17 lie on either side of sixteen edges, so a change of storage at that
    // number would be met from both sides.
    for (int count : {0, 1, 15, 16, 17, 40}) {
        for (logical text : {TRUE, FALSE}) {
            SCOPED_TRACE(std::to_string(count) + (text ? " text" : " binary"));
            ENTITY_LIST list;
            VERTEX* v = nullptr;
            ASSERT_TRUE(in_bracket([&] {
                            v = ACIS_NEW VERTEX(ACIS_NEW APOINT(1, 2, 3));
                            list.add(v);
                            for (int i = 0; i < count; ++i) {
                                EDGE* e = ACIS_NEW EDGE;
                                v->add_edge(e);
                                // The edges are listed themselves, after the vertex. Edge i of the
                                // vertex is therefore entity i + 1 of the restored list, and the
                                // order can be compared by address.
                                list.add(e);
                            }
                        }).ok());
            std::string data;
            ASSERT_TRUE(save_entity_list_to_string(data, text, list).ok());
            ENTITY_LIST back;
            const outcome r = restore_entity_list_from_string(data, text, back);
            ASSERT_TRUE(r.ok()) << find_err_mess(r.error_number());
            ASSERT_EQ(back.count(), count + 1);
            const auto* restored = static_cast<const VERTEX*>(back[0]);
            ASSERT_EQ(restored->count_edges(), count);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(restored->edge(i), back[i + 1]) << "edge " << i;
        }
    }
}

// A pointer field never holds a record or list index: between reading a
// record (or copy_data) and fix_pointers it is null, so nothing that looks at
// an entity in that window can follow a number as if it were an address.
TEST_F(SaveRestore, PointerFieldsHoldNoIndexBeforeTheyAreFixed)
{
    const ENTITY_LIST list = build();
    for (logical text : {TRUE, FALSE}) {
        std::string data;
        ASSERT_TRUE(save_entity_list_to_string(data, text, list).ok());
        // Cleared for each form, so that the count below covers one restore only.
        g_unfixed_pointers.clear();
        ENTITY_LIST back;
        ASSERT_TRUE(restore_entity_list_from_string(data, text, back).ok());
        // Two tokens attributes (six fields each) and the group (two).
        ASSERT_EQ(g_unfixed_pointers.size(), 14u);
        for (const void* p : g_unfixed_pointers)
            EXPECT_EQ(p, nullptr);
        auto* t = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(back[0], TOKENS_ATTRIB_TYPE));
        ASSERT_NE(t, nullptr);
        // Once the restore has returned, the same fields must hold real addresses; null is right
        // only in between.
        EXPECT_NE(t->link, nullptr);
        EXPECT_NE(t->entity(), nullptr);
    }
    g_unfixed_pointers.clear();
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(static_cast<BODY*>(list[0]), copy).ok());
    // Two tokens attributes of six fields each make 12. The group hangs on a link and not on the
    // body, so its two fields are absent.
    ASSERT_EQ(g_unfixed_pointers.size(), 12u);
    for (const void* p : g_unfixed_pointers)
        EXPECT_EQ(p, nullptr);
    auto* t = static_cast<TOKENS_ATTRIB*>(find_leaf_attrib(copy, TOKENS_ATTRIB_TYPE));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->entity(), copy);
    // The link must lead to the copy's own face; one that still led into the original would tie
    // the two bodies together.
    EXPECT_EQ(t->link, copy->lump()->shell()->face()->next());
    EXPECT_EQ(t->link2, nullptr);  // the group is not copied along
}

TEST_F(SaveRestore, TextAndBinaryRestoreToEqualModels)
{
    const ENTITY_LIST list = build();
    std::string text, binary;
    ASSERT_TRUE(save_entity_list_to_string(text, TRUE, list).ok());
    ASSERT_TRUE(save_entity_list_to_string(binary, FALSE, list).ok());
    // The binary form opens with this eight-byte mark.
    EXPECT_EQ(binary.compare(0, 8, "KSAB0001"), 0);
    ENTITY_LIST a, b;
    ASSERT_TRUE(restore_entity_list_from_string(text, TRUE, a).ok());
    ASSERT_TRUE(restore_entity_list_from_string(binary, FALSE, b).ok());
    // Both results are written out in the same form here, so any difference comes from what the
    // two readers made of the data.
    EXPECT_EQ(model_text(a), model_text(b));
}

TEST_F(SaveRestore, ThroughAProgramFileInterface)
{
    const ENTITY_LIST list = build();
    std::vector<std::string> lines;
    MemoryLineFile* out = ACIS_NEW MemoryLineFile(&lines);
    ASSERT_TRUE(api_save_entity_list_file(out, list).ok());
    // Read before the interface object is deleted; the collected lines stay, as they live in the
    // test's own vector.
    const int header_writes = out->header_writes;
    ACIS_DELETE out;
    EXPECT_EQ(header_writes, 2);
    // The file's plain lines are the text form without the end marker.
    std::string text;
    ASSERT_TRUE(save_entity_list_to_string(text, TRUE, list).ok());
    std::vector<std::string> expected = lines_of(text);
    ASSERT_EQ(expected.back(), "End-of-ACIS-data");
    // The program's file gets no end marker, so it is taken off before the counts are compared.
    expected.pop_back();
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != 1) {  // the info line holds the date
            EXPECT_EQ(lines[i], expected[i]) << i;
        }

    MemoryLineFile* in = ACIS_NEW MemoryLineFile(lines);
    ENTITY_LIST back;
    const outcome r = api_restore_entity_list_file(in, back);
    // Deleted before the outcome is asserted, since a failing assertion leaves the test at once
    // and would leak the object.
    ACIS_DELETE in;
    ASSERT_TRUE(r.ok()) << find_err_mess(r.error_number());
    EXPECT_EQ(model_text(back), model_text(list));
}

// Pins the written form line by line, so a change to it that a matching change in the reader would
// hide still fails here.
TEST_F(SaveRestore, HeaderRecordsAndEndMarker)
{
    BODY* body = nullptr;
    ASSERT_TRUE(in_bracket([&] {
                    body = ACIS_NEW BODY;
                    // The attribute joins the body's chain as it is made. It is not listed, yet it
                    // is saved, because the body's record leads to it.
                    ACIS_NEW TST_ATTRIB(body);
                }).ok());
    ENTITY_LIST list;
    list.add(body);
    FileInfo info;
    info.set_product_id("Vandrel");
    info.set_units(1000);
    // The flags name the fields to take from info: here the product id and the units.
    api_set_file_info(FileInfo::FileId | FileInfo::FileUnits, info);
    std::string s;
    ASSERT_TRUE(save_entity_list_to_string(s, TRUE, list).ok());
    const std::vector<std::string> l = lines_of(s);
    ASSERT_EQ(l.size(), 6u);
    // Version 6.0 is written as 600, followed by two records, of which one, the body, was listed.
    EXPECT_EQ(l[0], "600 2 1 0");
    // Each string is preceded by its length: 7 for "Vandrel", 10 for "kernel 6.0". The 24
    // announces the date, which changes between runs, so only the start of the line is compared.
    EXPECT_EQ(l[1].rfind(" 7 Vandrel 10 kernel 6.0 24 ", 0), 0u) << l[1];
    EXPECT_EQ(l[2], " 1000 9.999999999999999547e-07 1.000000000000000036e-10");
    // A pointer is written as $ and a record number counted from 0, or -1 for null. The body names
    // record 1 as its attribute, and the attribute names record 0 as its owner.
    EXPECT_EQ(l[3], " body $1 $-1 $-1 $-1 #");
    EXPECT_EQ(l[4], " tst-attrib $-1 $-1 $-1 $0 #");
    EXPECT_EQ(l[5], "End-of-ACIS-data");

    ENTITY_LIST back;
    ASSERT_TRUE(restore_entity_list_from_string(s, TRUE, back).ok());
    FileInfo got;
    api_get_file_info(got);
    EXPECT_STREQ(got.product_id(), "Vandrel");
    EXPECT_EQ(got.units(), 1000.0);

    ASSERT_TRUE(api_save_version(1, 6).ok());
    ASSERT_TRUE(save_entity_list_to_string(s, TRUE, list).ok());
    const std::vector<std::string> old = lines_of(s);
    // Version 1.6 leaves out the two info lines, so six lines become four, while the records keep
    // their form.
    ASSERT_EQ(old.size(), 4u);
    EXPECT_EQ(old[0], "106 2 1 0");
    EXPECT_EQ(old[1], " body $1 $-1 $-1 $-1 #");
}

// A header may claim far more records than its file holds: room is made
// for what the bytes can hold, sized from the first few thousand records,
// and the records there are read back.
TEST_F(SaveRestore, AHeaderClaimingMoreRecordsThanTheBytesHoldReadsWhatIsThere)
{
    ENTITY_LIST list;
    ASSERT_TRUE(in_bracket([&] {
                    // Each body brings one attribute, so 6000 listed bodies make 12000 records,
                    // more than the first few thousand from which the room is sized.
                    for (int i = 0; i < 6000; ++i) {
                        BODY* body = ACIS_NEW BODY;
                        ACIS_NEW TST_ATTRIB(body);
                        list.add(body);
                    }
                }).ok());
    const std::string expected = model_text(list);
    for (const logical text : {TRUE, FALSE}) {
        std::string s;
        ASSERT_TRUE(save_entity_list_to_string(s, text, list).ok());
        if (text) {
            // Makes sure that the header is the 16 characters replaced below. Only the record
            // count is raised; the number of listed entities stays true, so the restored list can
            // still be compared.
            ASSERT_EQ(s.rfind("600 12000 6000 0\n", 0), 0u) << s.substr(0, 40);
            s.replace(0, 16, "600 2147483647 6000 0");
        } else {
            const int32_t records = std::numeric_limits<int32_t>::max();
            // In the binary form the record count is a 32-bit integer at byte 12, behind the
            // eight-byte mark and four more bytes.
            std::memcpy(&s[12], &records, sizeof records);
        }
        ENTITY_LIST back;
        const outcome r = restore_entity_list_from_string(s, text, back);
        ASSERT_TRUE(r.ok()) << find_err_mess(r.error_number());
        ASSERT_EQ(back.count(), list.count());
        EXPECT_EQ(model_text(back), expected) << (text ? "text" : "binary");
    }
}

// A file whose first records hold few pointer fields and whose later
// records hold many (a tree of nodes, then the solids) reads back whole:
// the room made from its first records is not what the rest needs.
TEST_F(SaveRestore, AFileWhoseLaterRecordsHoldMorePointersReadsBack)
{
    ENTITY_LIST list;
    ASSERT_TRUE(in_bracket([&] {
                    // The points come first and outnumber the records used for sizing, so the
                    // estimate sees points alone; the cubes, with their many links, follow after
                    // it has been made.
                    for (int i = 0; i < 6000; ++i)
                        list.add(ACIS_NEW APOINT(i, 0, 0));
                    for (int i = 0; i < 600; ++i)
                        list.add(make_unit_cube());
                }).ok());
    const std::string expected = model_text(list);
    for (const logical text : {TRUE, FALSE}) {
        std::string s;
        ASSERT_TRUE(save_entity_list_to_string(s, text, list).ok());
        ENTITY_LIST back;
        const outcome r = restore_entity_list_from_string(s, text, back);
        ASSERT_TRUE(r.ok()) << find_err_mess(r.error_number());
        ASSERT_EQ(back.count(), list.count());
        EXPECT_EQ(model_text(back), expected) << (text ? "text" : "binary");
    }
}

// A file whose records link up wrongly is refused, not restored: an owned
// attribute missing from its owner's chain, a partnered coedge missing from
// its edge's ring, however the rest of the model is.
TEST_F(SaveRestore, AttributesOffTheirChainsAndCoedgesOffTheirRingsAreRefused)
{
    // One way of spoiling a unit cube before it is saved. The first row changes nothing and shows
    // that the cube itself restores, so a refusal in the other rows is due to the damage.
    struct Damage {
        const char* what;
        std::function<void(BODY*, ENTITY_LIST&)> apply;
    };
    const Damage damages[] = {
        {"nothing", [](BODY*, ENTITY_LIST&) {}},
        {"an attribute dropped from its owner's chain",
         [](BODY* body, ENTITY_LIST& list) {
             FACE* face = body->lump()->shell()->face();
             // The attribute is listed so that it is still saved once the face no longer leads to
             // it. Its record names the face as owner, but the face's chain is empty.
             list.add(ACIS_NEW TST_ATTRIB(face));
             face->set_attrib(nullptr);
         }},
        {"a coedge left partnered to one that leaves the ring",
         [](BODY* body, ENTITY_LIST&) {
             EDGE* edge = body->lump()->shell()->face()->loop()->start()->edge();
             // The edge's first coedge becomes its own partner and so closes the ring on itself.
             // The other coedge still names it as partner but can no longer be reached from the
             // edge.
             edge->coedge()->set_partner(edge->coedge());
         }},
    };
    for (const Damage& damage : damages)
        for (const logical text : {TRUE, FALSE}) {
            SCOPED_TRACE(testing::Message() << damage.what << (text ? ", text" : ", binary"));
            // A fresh cube for every run, because the damage changes the body in place.
            BODY* body = make_unit_cube();
            ENTITY_LIST list;
            list.add(body);
            damage.apply(body, list);
            std::string s;
            ASSERT_TRUE(save_entity_list_to_string(s, text, list).ok());
            ENTITY_LIST back;
            const outcome r = restore_entity_list_from_string(s, text, back);
            if (std::strcmp(damage.what, "nothing") == 0) {
                EXPECT_TRUE(r.ok()) << find_err_mess(r.error_number());
            } else {
                EXPECT_EQ(r.error_number(), kernel_errors::BAD_RECORD);
                // A refused file must not hand over the entities it had read up to then.
                EXPECT_EQ(back.count(), 0);
            }
        }
}

TEST_F(SaveRestore, SaveVersions)
{
    struct Case {
        int major, minor;
        bool ok;
    };
    // Versions from 1.6 to 6.0 are taken. Major and minor count together: 1.5 is too old although
    // 1.6 is not, and 6.1 is too new although its major number is known.
    const Case cases[] = {{6, 0, true}, {5, 0, true}, {2, 1, true}, {1, 7, true}, {1, 6, true}, {1, 5, false}, {6, 1, false}, {7, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        const outcome r = api_save_version(c.major, c.minor);
        EXPECT_EQ(r.ok() != 0, c.ok) << c.major << "." << c.minor;
        if (!c.ok) {
            EXPECT_EQ(r.error_number(), 1403);
        }
    }
}

TEST_F(SaveRestore, EachEntitySavedOnceInRecordOrder)
{
    const ENTITY_LIST list = build();
    std::string s;
    // Building or saving earlier may have added to the log, so it is cleared after build() and
    // directly before the save under test.
    g_save_order.clear();
    api_save_version(1, 6);
    ASSERT_TRUE(save_entity_list_to_string(s, TRUE, list).ok());
    // The program's records, in file order, are exactly the save calls in order.
    std::vector<std::string> recorded;
    for (const ENTITY* e : g_save_order)
        recorded.push_back(e->type_name());
    std::vector<std::string> in_file;
    const std::vector<std::string> l = lines_of(s);
    // In version 1.6 the first line is the only header line and the last is the end marker, so the
    // records are the lines in between.
    for (std::size_t i = 1; i + 1 < l.size(); ++i) {
        // A record starts with a blank and its type name: " tst-attrib $-1" gives "tst-attrib",
        // and the part before the first hyphen, "tst", names the leaf type.
        const std::string id = l[i].substr(1, l[i].find(' ', 1) - 1);
        const std::string leaf = id.substr(0, id.find('-'));
        // Only the program's own types write to the log, so the kernel's records are passed over.
        if (leaf == "tokens" || leaf == "deep" || leaf == "tst" || leaf == "groupish" || leaf == "tstEnt")
            in_file.push_back(leaf);
    }
    EXPECT_EQ(recorded, in_file);
    // A set drops repeats, so equal sizes mean that no entity was saved twice.
    std::set<const ENTITY*> unique(g_save_order.begin(), g_save_order.end());
    EXPECT_EQ(unique.size(), g_save_order.size());
}

TEST_F(SaveRestore, UnknownLeafFallsBackToItsKnownAncestor)
{
    const std::string file =
        "106 4 2 0\n"
        " body $-1 $-1 $-1 $-1 #\n"
        " mystery-deep-tst-attrib $-1 $-1 $-1 $0 42 extra 7 tokens #\n"
        " unheard-of $-1 99 #\n"
        " tstEnt $-1 #\n"
        "End-of-ACIS-data\n";
    // The attribute points at the body but the body does not list it: invalid.
    ENTITY_LIST back;
    EXPECT_EQ(restore_entity_list_from_string(file, TRUE, back).error_number(), 1404);
    // Differs from the file above only in the body's first pointer, which now names record 1, the
    // attribute.
    const std::string fixed =
        "106 4 2 0\n"
        " body $1 $-1 $-1 $-1 #\n"
        " mystery-deep-tst-attrib $-1 $-1 $-1 $0 42 extra 7 tokens #\n"
        " unheard-of $-1 99 #\n"
        " tstEnt $-1 #\n"
        "End-of-ACIS-data\n";
    ASSERT_TRUE(restore_entity_list_from_string(fixed, TRUE, back).ok());
    // The header lists two entities, the body and the attribute; the two records after them are
    // read but not listed.
    ASSERT_EQ(back.count(), 2);
    BODY* body = static_cast<BODY*>(back[0]);
    ASSERT_NE(body->attrib(), nullptr);
    EXPECT_EQ(body->attrib()->identity(0), DEEP_ATTRIB_TYPE);
    // The known ancestor reads its own value, 42, and the leaf's remaining tokens are skipped up
    // to the #.
    EXPECT_EQ(static_cast<DEEP_ATTRIB*>(body->attrib())->value, 42);
    EXPECT_EQ(back[1]->identity(0), DEEP_ATTRIB_TYPE);
}

// The model lies between other text in one file. Saving must begin at the current position and
// restoring must stop right behind the model, so that a program can keep its own data around it.
TEST_F(SaveRestore, RestoreThroughFilesKeepsPositions)
{
    const ENTITY_LIST list = build();
    for (logical text : {TRUE, FALSE}) {
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fputs("prefix", f);
        ASSERT_TRUE(api_save_entity_list(f, text, list).ok());
        std::fputs("after", f);
        // Goes back to just behind the six bytes of "prefix". C also requires such a move when a
        // stream changes from writing to reading.
        std::fseek(f, 6, SEEK_SET);
        ENTITY_LIST back;
        ASSERT_TRUE(api_restore_entity_list(f, text, back).ok());
        EXPECT_EQ(model_text(back), model_text(list));
        char rest[16] = {};
        // Reads on from where the restore stopped. If the text form left the newline of its end
        // marker unread, fgets would return that alone and not "after".
        ASSERT_NE(std::fgets(rest, sizeof rest, f), nullptr);
        EXPECT_STREQ(rest, "after");
        std::fclose(f);
    }
}

// Restores must fail cleanly on damaged input: an outcome, nothing left behind.
void expect_clean_failure_or_success(const std::string& data, logical text)
{
    // Counts what is registered before the restore. After a failure the count must be the same, or
    // entities read before the error were left behind; after a success it may rightly have grown,
    // so it is not compared.
    const std::size_t before = kernel_registry::count();
    ENTITY_LIST back;
    const outcome r = restore_entity_list_from_string(data, text, back);
    if (!r.ok()) {
        EXPECT_EQ(back.count(), 0);
        EXPECT_EQ(kernel_registry::count(), before);
        // Every error a restore gives must have a message of its own.
        EXPECT_STRNE(find_err_mess(r.error_number()), "unknown error");
    }
}

TEST_F(SaveRestore, TruncatedAndCorruptFilesFailCleanly)
{
    const ENTITY_LIST list = build();
    for (logical text : {TRUE, FALSE}) {
        std::string data;
        ASSERT_TRUE(save_entity_list_to_string(data, text, list).ok());
        // Cutting only the end marker leaves every record complete.
        const std::size_t records_end = text ? data.rfind("End-of-ACIS-data") : data.size() - 1;
        // Tries at most 300 lengths, whatever the size: for 30000 bytes the step is 101. Length 0,
        // an empty file, is among them.
        for (std::size_t n = 0; n < records_end; n += 1 + data.size() / 300) {
            ENTITY_LIST back;
            const outcome r = restore_entity_list_from_string(data.substr(0, n), text, back);
            EXPECT_FALSE(r.ok()) << n;
            EXPECT_EQ(back.count(), 0);
        }
        // The seed is fixed and the generator is written out here, so each run damages the same
        // bytes and a failure can be repeated. The lowest eight bits are shifted away because they
        // repeat after short periods in a generator of this kind.
        unsigned seed = 12345;
        for (int k = 0; k < 400; ++k) {
            std::string bad = data;
            for (int j = 0; j < 3; ++j) {
                seed = seed * 1103515245u + 12345u;
                const std::size_t at = (seed >> 8) % bad.size();
                seed = seed * 1103515245u + 12345u;
                // Text is damaged with the characters that carry its structure (blank, $, #,
                // minus, digits, newline) and a few letters, which gets further into the reader
                // than random bytes would. Binary takes any byte value. The new byte may equal the
                // old one, so a restore that succeeds is allowed.
                bad[at] = static_cast<char>(text ? " $#-019aZ\n"[(seed >> 8) % 10] : (seed >> 8) & 0xFF);
            }
            expect_clean_failure_or_success(bad, text);
        }
    }
    ENTITY_LIST back;
    // Short files, each with one fault: nothing at all, a negative record count, a version far too
    // new, a pointer to an entity of the wrong kind, and a pointer past the last record.
    EXPECT_EQ(restore_entity_list_from_string("", TRUE, back).error_number(), 1402);
    EXPECT_EQ(restore_entity_list_from_string("600 -1 0 0\n", TRUE, back).error_number(), 1402);
    EXPECT_EQ(restore_entity_list_from_string("99999 0 0 0\n", TRUE, back).error_number(), 1403);
    EXPECT_EQ(restore_entity_list_from_string("106 1 1 0\n face $-1 $-1 $-1 $-1 $0 forward single #\n", TRUE, back)
                  .error_number(),
              1404);  // a face whose surface is a face
    EXPECT_EQ(restore_entity_list_from_string("106 1 1 0\n body $7 $-1 $-1 $-1 #\n", TRUE, back).error_number(), 1404);
    EXPECT_EQ(back.count(), 0);
}

// A pointer index is read in 64 bits: one that only its low 32 bits would
// make a record of the file is no pointer to that record. A large positive
// index is refused; a negative one of any size stands for null.
TEST_F(SaveRestore, PointerIndexesBeyond32BitsNameNoRecord)
{
    struct Case {
        const char* lump;
        int error;  // 0: restored
        bool hasLump;
    };
    const Case cases[] = {
        {"$1", 0, true},
        {"$-1", 0, false},
        {"$2", 1404, false},           // just past the last record
        {"$4294967297", 1404, false},  // 2^32 + 1
        {"$2147483648", 1404, false},  // 2^31
        {"$-4294967295", 0, false},    // -(2^32 - 1)
        {"$-2147483648", 0, false},
    };
    for (const Case& c : cases) {
        // Record 1 is the lump, which names record 0 as its owner. Cut to 32 bits, both 4294967297
        // and -4294967295 become 1 and would wrongly find it.
        const std::string file =
            std::string("106 2 1 0\n body $-1 ") + c.lump + " $-1 $-1 #\n lump $-1 $-1 $-1 $0 #\n";
        ENTITY_LIST back;
        const outcome r = restore_entity_list_from_string(file, TRUE, back);
        EXPECT_EQ(r.error_number(), c.error) << c.lump;
        if (c.error != 0) {
            EXPECT_EQ(back.count(), 0) << c.lump;
            continue;
        }
        ASSERT_EQ(back.count(), 1) << c.lump;
        EXPECT_EQ(static_cast<BODY*>(back[0])->lump() != nullptr, c.hasLump) << c.lump;
    }
}

// A token that is none of the texts or values its field allows is a bad token.
TEST_F(SaveRestore, OutOfRangeTokensAreBadTokens)
{
    ENTITY_LIST list;
    ASSERT_TRUE(in_bracket([&] {
                    // Values whose text is easy to find again in the saved file, where the cases
                    // below replace it.
                    TOKENS_ATTRIB* a = ACIS_NEW TOKENS_ATTRIB;
                    a->f = 0.25f;
                    a->d = 0.125;
                    a->flag = FALSE;
                    a->sense = FORWARD;
                    list.add(a);
                }).ok());
    std::string text;
    ASSERT_TRUE(save_entity_list_to_string(text, TRUE, list).ok());
    // The token is searched with its blanks, so it cannot match inside a longer one. It has to be
    // present, because replace() throws when it is given npos.
    ASSERT_NE(text.find(" 0.25 "), std::string::npos);
    ASSERT_NE(text.find(" off "), std::string::npos);
    struct Case {
        const char* token;
        const char* replacement;
    };
    // 1e300 fits a double but not the float field, and 3.5e38 lies just above the largest float,
    // about 3.4028e38. Logical words must match whole and in lower case.
    const Case cases[] = {
        {" 0.25 ", " 1e300 "},
        {" 0.25 ", " -3.5e38 "},
        {" off ", " maybe "},
        {" off ", " on2 "},
        {" off ", " OFF "},
    };
    for (const Case& c : cases) {
        std::string bad = text;
        bad.replace(bad.find(c.token), std::strlen(c.token), c.replacement);
        ENTITY_LIST back;
        EXPECT_EQ(restore_entity_list_from_string(bad, TRUE, back).error_number(), 1402) << c.replacement;
        EXPECT_EQ(back.count(), 0);
    }
    // The edges of the ranges still read.
    for (const char* good : {" 3.402823466385288598e+38 ", " inf ", " on "}) {
        std::string edge = text;
        // strcmp gives 0 only for " on ", which replaces the logical token; the other spellings go
        // into the float field.
        const char* token = std::strcmp(good, " on ") ? " 0.25 " : " off ";
        edge.replace(edge.find(token), std::strlen(token), good);
        ENTITY_LIST back;
        EXPECT_TRUE(restore_entity_list_from_string(edge, TRUE, back).ok()) << good;
    }

    // Binary: the logical byte and the enum value are checked against what they may hold.
    std::string binary;
    ASSERT_TRUE(save_entity_list_to_string(binary, FALSE, list).ok());
    // The length is given because the zero byte would otherwise end the string. The three bytes
    // are the logical's tag, its value FALSE and the tag of the enum behind it.
    const std::string logical_then_enum("L\0e", 3);
    const std::size_t at = binary.find(logical_then_enum);
    ASSERT_NE(at, std::string::npos);
    std::string bad_logical = binary;
    bad_logical[at + 1] = 2;
    std::string bad_enum = binary;
    // Byte 3 after the match is the first of the enum's value, right behind its tag.
    bad_enum[at + 3] = 7;
    for (const std::string& bad : {bad_logical, bad_enum}) {
        ENTITY_LIST back;
        EXPECT_EQ(restore_entity_list_from_string(bad, FALSE, back).error_number(), 1402);
        EXPECT_EQ(back.count(), 0);
    }
}

// The spellings of numbers the text reader takes and refuses: C-locale
// strtod/strtol, whole token, values to the bit.
class NumberSpellings : public SaveRestore {
protected:
    // Saves one attribute whose numbers are easy to find in the text. The assertions make sure of
    // that, since restore_with() replaces the tokens without looking whether they were found.
    void SetUp() override
    {
        SaveRestore::SetUp();
        ENTITY_LIST list;
        ASSERT_TRUE(in_bracket([&] {
                        TOKENS_ATTRIB* a = ACIS_NEW TOKENS_ATTRIB;
                        a->i = 7;
                        a->l = 123456789;
                        a->f = 0.25f;
                        a->d = 0.125;
                        list.add(a);
                    }).ok());
        ASSERT_TRUE(save_entity_list_to_string(text, TRUE, list).ok());
        ASSERT_NE(text.find(" 0.125 "), std::string::npos);
        ASSERT_NE(text.find(" 123456789 "), std::string::npos);
    }
    // The restored attribute when the field's token is replaced, or null
    // when the restore fails (which must then be a bad token).
    const TOKENS_ATTRIB* restore_with(const char* field, const std::string& spelling)
    {
        std::string edited = text;
        edited.replace(edited.find(field), std::strlen(field), " " + spelling + " ");
        // The list is a member and is filled anew by each call, so a returned attribute must be
        // used before the next one.
        back.clear();
        const outcome r = restore_entity_list_from_string(edited, TRUE, back);
        if (!r.ok()) {
            EXPECT_EQ(r.error_number(), 1402) << spelling;
            EXPECT_EQ(back.count(), 0) << spelling;
            return nullptr;
        }
        for (int k = 0; k < back.count(); ++k)
            if (const auto* a = dynamic_cast<const TOKENS_ATTRIB*>(back[k]))
                return a;
        ADD_FAILURE() << "no tokens attribute restored for " << spelling;
        return nullptr;
    }
    std::string text;
    ENTITY_LIST back;
};

std::uint64_t bits_of(double v)
{
    // Compares doubles by their bits, because == takes -0.0 and 0.0 for equal and would miss a
    // lost sign.
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST_F(NumberSpellings, RealTokens)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string spelling;
        bool accepted;
        double value;
    };
    // A number too large for a double becomes infinity and one too small becomes zero, as strtod
    // gives them. White space such as \v is skipped in front but refused behind, since the token
    // must be used up. A zero byte ends the token, so "2.5\0x" reads as 2.5.
    const Case cases[] = {
        {"0.5", true, 0.5},
        {"-0", true, -0.0},
        {"+1.5", true, 1.5},
        {"1e3", true, 1000.0},
        {"1E-3", true, 1e-3},
        {".5", true, 0.5},
        {"5.", true, 5.0},
        {"0x1p-2", true, 0.25},
        {"0X1.8P1", true, 3.0},
        {"inf", true, inf},
        {"-Infinity", true, -inf},
        {"INF", true, inf},
        {"1e400", true, inf},
        {"-1e400", true, -inf},
        {"1e-400", true, 0.0},
        {"4.9406564584124654e-324", true, 4.9406564584124654e-324},
        {"0.1000000000000000055511151231257827021181583404541015625", true, 0.1},
        {"0.1" + std::string(80, '0'), true, 0.1},
        {"-1.797693134862315708e+308", true, -1.797693134862315708e+308},
        {"2.2250738585072011e-308", true, 2.2250738585072011e-308},
        {"\v2.5", true, 2.5},
        {"\f-2.5", true, -2.5},
        {std::string("2.5\0x", 5), true, 2.5},
        {"1,5", false, 0},
        {"1.5x", false, 0},
        {"1.5\v", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"e5", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"0x", false, 0},
        {"1e", false, 0},
        {"infinit", false, 0},
        {"$1", false, 0},
    };
    for (const Case& c : cases) {
        const TOKENS_ATTRIB* a = restore_with(" 0.125 ", c.spelling);
        EXPECT_EQ(a != nullptr, c.accepted) << c.spelling;
        if (a) {
            EXPECT_EQ(bits_of(a->d), bits_of(c.value)) << c.spelling;
        }
    }
    for (const char* spelling : {"nan", "NaN", "nan(123)", "-nan"}) {
        const TOKENS_ATTRIB* a = restore_with(" 0.125 ", spelling);
        ASSERT_NE(a, nullptr) << spelling;
        // NaN has many bit patterns and never equals itself, so it is tested by kind and sign
        // instead of by bits.
        EXPECT_TRUE(std::isnan(a->d)) << spelling;
        EXPECT_EQ(std::signbit(a->d), spelling[0] == '-') << spelling;
    }
}

TEST_F(NumberSpellings, IntegerTokens)
{
    struct Case {
        std::string spelling;
        bool accepted;
        long value;
    };
    // The limits of a 64-bit long are read, and one step beyond them is refused, not clamped as
    // strtol does. Leading zeros neither count towards the size nor mean octal: the long row of
    // zeros before 12 gives 12, not 10.
    const Case cases[] = {
        {"42", true, 42},
        {"-42", true, -42},
        {"+42", true, 42},
        {"007", true, 7},
        {"-0", true, 0},
        {"999999999999999999", true, 999999999999999999L},
        {"-999999999999999999", true, -999999999999999999L},
        {"9223372036854775807", true, std::numeric_limits<long>::max()},
        {"-9223372036854775808", true, std::numeric_limits<long>::min()},
        {"00000000000000000000000000012", true, 12},
        {"\v5", true, 5},
        {std::string("5\0x", 3), true, 5},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"1.0", false, 0},
        {"12a", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"--1", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"5\v", false, 0},
    };
    for (const Case& c : cases) {
        const TOKENS_ATTRIB* a = restore_with(" 123456789 ", c.spelling);
        EXPECT_EQ(a != nullptr, c.accepted) << c.spelling;
        if (a) {
            EXPECT_EQ(a->l, c.value) << c.spelling;
        }
    }
}

// A failed restore tells where it stopped: the header, or the record being
// read, and the byte, in both forms.
TEST_F(SaveRestore, AFailedRestoreTellsTheRecordAndByteWhereItStopped)
{
    const ENTITY_LIST list = build();
    for (logical text : {TRUE, FALSE}) {
        std::string data;
        ASSERT_TRUE(save_entity_list_to_string(data, text, list).ok());
        // Half of the data still holds the header and the first records, so the reading stops
        // inside some later record.
        const std::string cut = data.substr(0, data.size() / 2);
        ENTITY_LIST back;
        const outcome r = restore_entity_list_from_string(cut, text, back);
        ASSERT_FALSE(r.ok());
        // The place travels as error info attached to the outcome; the cast gives null if the info
        // is of another kind or absent.
        const auto* where = dynamic_cast<const restore_error_info*>(r.get_error_info());
        ASSERT_NE(where, nullptr) << text;
        // Past the first records, inside the half (where a field claimed
        // more bytes than are left, or the half ended).
        EXPECT_GT(where->record(), 1) << text;
        EXPECT_GT(where->byte(), 0u) << text;
        EXPECT_LE(where->byte(), cut.size()) << text;
        EXPECT_EQ(restore_failure_text(r), "file format error in record " + std::to_string(where->record()) +
                                               " at byte " + std::to_string(where->byte()));

        ENTITY_LIST none;
        // These bytes begin neither form, so reading fails before any record and the message names
        // the header instead of a record number.
        const outcome header = restore_entity_list_from_string("PK\3\4 not a model", text, none);
        ASSERT_FALSE(header.ok());
        EXPECT_EQ(restore_failure_text(header).rfind("file format error in the header at byte ", 0), 0u)
            << restore_failure_text(header);
    }
    // A failure that is no reading of a record has no place.
    EXPECT_EQ(restore_failure_text(outcome(1404)), "invalid record in file");
}

// Everything under fuzz/corpus/kernel_restore is read back without a crash.
TEST_F(SaveRestore, FuzzCorpusReadsBack)
{
    const std::filesystem::path dir = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "kernel_restore";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        // Opened in binary mode, so that no byte is translated on the way in.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each file is read in both forms. It fits one of them at best, so the other reading also
        // tries the reader on data it was not meant for.
        expect_clean_failure_or_success(data, TRUE);
        expect_clean_failure_or_success(data, FALSE);
        ++files;
    }
    // An empty directory would otherwise let the test pass without reading anything.
    EXPECT_GT(files, 0);
}

}  // namespace
