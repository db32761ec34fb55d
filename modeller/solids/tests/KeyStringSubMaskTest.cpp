// Key strings (enciphered on save unless plain) and sub-masks.

#include "SolidsFixture.h"

#include <cctype>

namespace {

// Saves, restores and copies two kinds of attribute and compares what comes back with what went
// in. The fixtures' make methods attach a new attribute to an owner inside a bracket, and the
// tests then send the owner through the file forms or edit the saved text before restoring it. The
// edits reach records that a normal save would not write. Kernel copies and make_copy are checked
// apart, because they treat the plain flag and the stored name differently.
class KeyString : public SolidsTest {
protected:
    // Each call makes a new cuboid with one attribute and leaves body and list pointing at it. An
    // attribute starts enciphered, so plain switches that off afterwards.
    ATTRIB_KEY_STRING* make(const std::string& text, bool plain = false)
    {
        ATTRIB_KEY_STRING* a = nullptr;
        EXPECT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
        EXPECT_TRUE(inBracket([&] { a = ACIS_NEW ATTRIB_KEY_STRING(body, text.c_str(), nullptr); }).ok());
        if (plain)
            a->setEncrypted(false);
        // A fresh list keeps the bodies of earlier calls out of the save, so the body under test
        // is entity 0 after a restore.
        list = ENTITY_LIST();
        list.add(body);
        return a;
    }
    // Tokens 5, 6 and 7 of the record are the enciphered flag, the length and the string. A record
    // that is too short gives an empty string instead of a read past the end.
    std::string savedString()
    {
        const std::vector<std::string> t = recordTokens(saveList(list, FileForm::Text), "key_string-trv-attrib");
        return t.size() >= 8 ? t[7] : std::string();
    }
    BODY* body = nullptr;
    ENTITY_LIST list;
};

TEST_F(KeyString, SavedEncipheredAsLowerCaseHex)
{
    make("colour=red;size=12");
    const std::string hex = savedString();
    ASSERT_FALSE(hex.empty());
    // Two hex digits make a byte, so a multiple of 32 digits means that the enciphered text fills
    // whole units of 16 bytes.
    EXPECT_EQ(hex.size() % 32, 0u);
    // The cast keeps isdigit defined for negative char values. Upper-case digits fail the check.
    for (char c : hex)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << hex;
    for (FileForm form : allForms) {
        ATTRIB_KEY_STRING* r = findKeyStringAttrib(roundTrip(list, form)[0]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getText(), "colour=red;size=12");
        EXPECT_TRUE(r->isEncrypted());
        EXPECT_EQ(r->getVersion(), 1);
    }
}

// (text given, saved plain, text restored)
TEST_F(KeyString, TextsOfEveryKindComeBackWhole)
{
    // The longest text that the attribute keeps. In the table below, 600 characters come back as
    // these 511.
    const std::string full(511, 'k');
    struct Case {
        std::string text;
        bool plain;
        std::string back;
    };
    const Case cases[] = {
        {full, false, full},
        {full, true, full},
        {std::string(600, 'k'), false, full},
        {"", false, ""},
        {"a\tb", false, "a\tb"},
        {"caf\xc3\xa9", false, "caf\xc3\xa9"},
        {"a\tb", true, "a\tb"},
    };
    for (const Case& c : cases) {
        // Long texts are shortened here so that a failure message stays readable.
        SCOPED_TRACE(c.text.substr(0, 20));
        ATTRIB_KEY_STRING* a = make(c.text, c.plain);
        for (FileForm form : allForms) {
            ATTRIB_KEY_STRING* r = findKeyStringAttrib(roundTrip(list, form)[0]);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->getText(), c.back) << formName(form);
        }
        // A text the cipher check would refuse goes plain into the file; the
        // attribute itself stays enciphered.
        const bool refused = c.text.find('\t') != std::string::npos || c.text.find('\xc3') != std::string::npos;
        const std::vector<std::string> t = recordTokens(saveList(list, FileForm::Text), "key_string-trv-attrib");
        ASSERT_GE(t.size(), 6u);
        // For the tab text given as not plain the flag in the file is 0, although isEncrypted on
        // the attribute still answers true in the next check.
        EXPECT_EQ(t[5], (c.plain || refused) ? "0" : "1");
        EXPECT_EQ(a->isEncrypted(), !c.plain);
    }
}

TEST_F(KeyString, UndecipherableTextsRestoreEmpty)
{
    make("secret");
    const std::string text = saveList(list, FileForm::Text);
    // The digits come from a second save and are then looked up in the first one, so two saves of
    // the same text must give the same digits.
    const std::string hex = savedString();
    struct Case {
        std::string stored;
    };
    // Hex that deciphers to noise, an odd length, and more than the 2047-character buffer.
    const std::string cases[] = {std::string(hex.size(), '7'), "abc", std::string(3000, 'f')};
    for (const std::string& stored : cases) {
        ENTITY_LIST back;
        // The length in front of the string is replaced together with it, or the reader would take
        // the wrong number of characters. For the second case the record then holds 3 and abc.
        const std::string edited =
            editRecord(text, "key_string-trv-attrib", " " + std::to_string(hex.size()) + " " + hex,
                       " " + std::to_string(stored.size()) + " " + stored);
        // A text that cannot be deciphered costs just the text: the restore succeeds and the
        // attribute is there.
        ASSERT_TRUE(restoreList(edited, FileForm::Text, back).ok());
        ATTRIB_KEY_STRING* r = findKeyStringAttrib(back[0]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getText(), "");
    }
    // A plain stored text longer than the field is cut.
    const std::string plain = editRecord(text, "key_string-trv-attrib", " 1 " + std::to_string(hex.size()) + " " + hex,
                                         " 0 900 " + std::string(900, 'x'));
    // The edited record has flag 0 and length 900, so the string is taken as it stands and cut to
    // 511 without deciphering.
    ENTITY_LIST back;
    ASSERT_TRUE(restoreList(plain, FileForm::Text, back).ok());
    EXPECT_EQ(findKeyStringAttrib(back[0])->getText(), std::string(511, 'x'));
}

TEST_F(KeyString, CopiesSplitsAndTheApi)
{
    ATTRIB_KEY_STRING* a = make("t", true);
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy).ok());
    // The kernel's copy of the body does not take over the plain flag: a was plain, its copy is
    // enciphered again. make_copy below keeps the flag.
    EXPECT_TRUE(findKeyStringAttrib(copy)->isEncrypted());
    EXPECT_EQ(findKeyStringAttrib(copy)->getText(), "t");
    ATTRIB_KEY_STRING* backup = nullptr;
    ASSERT_TRUE(inBracket([&] { backup = static_cast<ATTRIB_KEY_STRING*>(a->make_copy()); }).ok());
    EXPECT_FALSE(backup->isEncrypted());
    // A null attribute gives the failure code, and the report goes to the run log.
    EXPECT_EQ(api_key_string_set_text("x", nullptr).error_number(), 1000);
    EXPECT_NE(runLogText().find("API Error:1000 in file: "), std::string::npos);
    // The setter has the same limit as the constructor, so 700 characters become 511.
    ASSERT_TRUE(api_key_string_set_text(std::string(700, 'z').c_str(), a).ok());
    EXPECT_EQ(a->getText().size(), 511u);
    EXPECT_EQ(findKeyStringAttrib(nullptr), nullptr);
}

class SubMask : public SolidsTest {
protected:
    ATTRIB_SUBMASK* make(ENTITY* owner, const char* name)
    {
        ATTRIB_SUBMASK* a = nullptr;
        EXPECT_TRUE(inBracket([&] {
                        // The numbers after the two names are rotation, translation and window, in
                        // that order. One third has no finite binary or decimal form, so it shows
                        // any digit lost in a file.
                        a = ACIS_NEW ATTRIB_SUBMASK(owner, name, "grid.xyzim", 0.1, 0.2, 0.3, 1.0 / 3, 5, 6, 7, 8, 9, 10);
                    }).ok());
        return a;
    }
};

TEST_F(SubMask, NamesKeepTheLastDirectory)
{
    GroupNode* g = nullptr;
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "cloud", 2, 0, 2, g).ok());
    struct Case {
        const char* given;
        const char* stored;
    };
    // The name keeps its last directory and file name, with a backslash between them even where a
    // slash was given: a/b/c.msk loses a. A name without a directory, or a null one, is stored as
    // empty.
    const Case cases[] = {{"C:\\scans\\masks\\cloud1.msk", "masks\\cloud1.msk"}, {"a/b/c.msk", "b\\c.msk"}, {"unsaved", ""}, {nullptr, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(make(g, c.given)->getSubMaskName(), c.stored) << (c.given ? c.given : "null");
}

TEST_F(SubMask, PatchesWalkInOrderAndRoundTripInFullPrecision)
{
    GroupNode* g = nullptr;
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "cloud", 2, 0, 2, g).ok());
    ATTRIB_SUBMASK* first = make(g, "x\\one.msk");
    ATTRIB_SUBMASK* second = make(g, "x\\two.msk");
    ATTRIB_SUBMASK* third = make(g, "x\\three.msk");
    // Null as the second argument starts the walk, the attribute found last continues it, and null
    // comes back after the last one.
    EXPECT_EQ(findSubMaskAttrib(g, nullptr), first);
    EXPECT_EQ(findSubMaskAttrib(g, first), second);
    EXPECT_EQ(findSubMaskAttrib(g, second), third);
    EXPECT_EQ(findSubMaskAttrib(g, third), nullptr);
    EXPECT_EQ(findSubMaskAttrib(nullptr, nullptr), nullptr);
    ENTITY_LIST list;
    list.add(g);
    for (FileForm form : allForms) {
        ENTITY_LIST back = roundTrip(list, form);
        const char* names[] = {"x\\one.msk", "x\\two.msk", "x\\three.msk"};
        // Carried from one name to the next, so the loop walks the whole chain in the order of
        // creation.
        ATTRIB_SUBMASK* r = nullptr;
        for (const char* name : names) {
            r = findSubMaskAttrib(back[0], r);
            ASSERT_NE(r, nullptr);
            EXPECT_STREQ(r->getSubMaskName(), name);
            // Compared exactly, so the text form too must write enough digits to give back the
            // same double.
            EXPECT_EQ(r->getTranslation().x(), 1.0 / 3);
            EXPECT_EQ(r->getRotation().y(), 0.2);
            EXPECT_EQ(r->getWindowMinX(), 7);
            EXPECT_EQ(r->getWindow3(), 10);
        }
    }
}

TEST_F(SubMask, CopiesRunTheNameRuleAgain)
{
    GroupNode* g = nullptr;
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "cloud", 2, 0, 2, g).ok());
    make(g, "d\\m.msk");
    ENTITY_LIST list;
    list.add(g);
    const std::string text = saveList(list, FileForm::Text);
    ENTITY_LIST back;
    // Both names have 7 characters, so the stored length stays right. The restored attribute keeps
    // a name without a directory, which shows that restoring does not run the name rule.
    ASSERT_TRUE(restoreList(editRecord(text, "submasks-trv-attrib", " 7 d\\m.msk", " 7 unsaved"), FileForm::Text, back)
                    .ok());
    ATTRIB_SUBMASK* restored = findSubMaskAttrib(back[0], nullptr);
    EXPECT_STREQ(restored->getSubMaskName(), "unsaved");
    ENTITY_LIST copies;
    ASSERT_TRUE(api_copy_entity_list(back, copies).ok());
    // The group node copy is empty, so copy the attribute through a body.
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    ASSERT_TRUE(inBracket([&] { restored->move(body); }).ok());
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(body, copy).ok());
    // The copy passes the name through the rule again, and since unsaved has no directory it
    // becomes empty. make_copy below takes the name over unchanged.
    EXPECT_STREQ(findSubMaskAttrib(copy, nullptr)->getSubMaskName(), "");
    ATTRIB_SUBMASK* backup = nullptr;
    ASSERT_TRUE(inBracket([&] { backup = static_cast<ATTRIB_SUBMASK*>(restored->make_copy()); }).ok());
    EXPECT_STREQ(backup->getSubMaskName(), "unsaved");
    ATTRIB_SUBMASK* none = nullptr;
    EXPECT_EQ(api_submask_set_rotation(SPAvector(1, 0, 0), none).error_number(), 1000);
    ATTRIB_SUBMASK* r = restored;
    ASSERT_TRUE(api_submask_set_translation(SPAvector(4, 4, 4), r).ok());
    EXPECT_EQ(restored->getTranslation().x(), 4);
}

}  // namespace
