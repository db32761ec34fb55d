// The search and replace over catalogue keys: text and number terms, the
// matches they make together, the replaced names, and the report of the
// regeneration of matched components.
#include "modeller/entities/tests/window/PipeRunFixture.h"

#include "modeller/components/Forge.h"
#include "modeller/pipework/SearchAndReplace.h"
#include "modeller/pipework/StandardComponent.h"

#include <memory>

namespace {

// The search is one shared object, so terms and matches left by one test would act in the next. It
// is therefore cleared both before and after every test.
class SearchAndReplaceTest : public PipeRunTest {
public:
    void SetUp() override
    {
        PipeRunTest::SetUp();
        // The setter hands back the entry it replaces. It is kept so that TearDown can put it
        // back; in between, catalogue warnings go to an empty function.
        previousWarning = setCatalogueWarningEntry([](const std::string&, const std::string&) {});
        SearchAndReplace::getSearchAndReplace().clear();
    }
    void TearDown() override
    {
        // The search is cleared before the base fixture is torn down, the reverse of the order in
        // SetUp.
        SearchAndReplace::getSearchAndReplace().clear();
        setCatalogueWarningEntry(previousWarning);
        PipeRunTest::TearDown();
    }
    StandardComponent* keyed(const char* keys) { return component("c", keys, 0, 1, 0, 0, 0, 1); }
    // Parses the keys again before reading, so the value shows the key string after a replacement.
    // A component without the key gives an empty string.
    static std::string keyOf(Global3DEntity* object, const char* key)
    {
        std::string value;
        bool prefixed = false;
        object->parseKeyValues();
        object->getKeyString(key, value, prefixed);
        return value;
    }

    CatalogueWarningEntry previousWarning = nullptr;
};

TEST_F(SearchAndReplaceTest, WithoutTermsNothingMatches)
{
    SearchAndReplace& search = SearchAndReplace::getSearchAndReplace();
    StandardComponent* c = keyed("cn-FL150+st-ANSI");
    // The result is true without terms, and even for null, so it does not tell whether something
    // matched. Only the count and the match list do.
    EXPECT_TRUE(search.matchAndReplace(c));
    EXPECT_TRUE(search.matchAndReplace(nullptr));
    EXPECT_EQ(search.getMatchCount(), 0);
    EXPECT_TRUE(search.matches().empty());
    EXPECT_EQ(keyOf(c, "cn"), "FL150");
}

TEST_F(SearchAndReplaceTest, PartialNameTermReplacesTheFirstOccurrenceOnly)
{
    // The name is the one expected after the call: the replaced text on a match, the old one
    // otherwise. A missing key and an empty value both read as an empty string.
    struct Case {
        const char* keys;
        bool matches;
        const char* name;
    } cases[] = {
        {"cn-FL150+st-ANSI", true, "FX150"},
        {"cn-FLFL2+st-ANSI", true, "FXFL2"},
        {"cn-GATE+st-ANSI", false, "GATE"},
        {"st-ANSI", false, ""},
        {"cn-+st-ANSI", false, ""},
    };
    SearchAndReplace& search = SearchAndReplace::getSearchAndReplace();
    search.addParameter(std::make_unique<SearchParameterString>("cn", "FL", true, "FX"));
    // The search is not cleared between the cases, so the count runs on: 1, 2, and then 2 for the
    // three cases that do not match.
    int expected = 0;
    for (const Case& c : cases) {
        StandardComponent* object = keyed(c.keys);
        EXPECT_TRUE(search.matchAndReplace(object));
        expected += c.matches ? 1 : 0;
        EXPECT_EQ(search.getMatchCount(), expected) << c.keys;
        EXPECT_EQ(keyOf(object, "cn"), c.name) << c.keys;
        // The replaced keys reach the body's key string.
        if (c.matches) {
            EXPECT_NE(std::string(object->getKeyStringText()).find(std::string("cn-") + c.name), std::string::npos)
                << object->getKeyStringText();
        }
    }
    EXPECT_EQ(search.matches().size(), 2u);

    // A whole-text term matches only the whole name; an empty pattern nothing.
    search.clear();
    search.addParameter(std::make_unique<SearchParameterString>("cn", "FL", false, "FX"));
    // This name equals the pattern and becomes FX, while FL150 merely contains it and must stay.
    StandardComponent* whole = keyed("cn-FL+st-ANSI");
    StandardComponent* longer = keyed("cn-FL150+st-ANSI");
    search.matchAndReplace(whole);
    search.matchAndReplace(longer);
    EXPECT_EQ(keyOf(whole, "cn"), "FX");
    EXPECT_EQ(keyOf(longer, "cn"), "FL150");
    // Without a replacement text a matched name stays as it is.
    SearchParameterString keep("cn", "FL", true, "");
    // The term is used here on its own, outside the search. An empty replacement means no change,
    // not the removal of FL, which would have left 150.
    ASSERT_TRUE(keep.matches(longer));
    keep.replace(longer);
    EXPECT_EQ(keyOf(longer, "cn"), "FL150");
    SearchParameterString empty("cn", "", true, "FX");
    EXPECT_FALSE(empty.matches(longer));
    EXPECT_FALSE(empty.matches(nullptr));
}

TEST_F(SearchAndReplaceTest, AngleTermMatchesWithinTheTolerance)
{
    // The accepted difference lies between the two close cases: 90.000001 is off by 1e-6 and
    // matches, 90.0001 is off by 1e-4 and does not. A component without the key cannot match.
    struct Case {
        const char* keys;
        bool matches;
    } cases[] = {
        {"an-90", true},
        {"an-90.0", true},
        {"an-90.000001", true},
        {"an-90.0001", false},
        {"cn-X", false},
    };
    SearchParameterDouble term("an", 90.0);
    for (const Case& c : cases)
        EXPECT_EQ(term.matches(keyed(c.keys)), c.matches) << c.keys;
}

TEST_F(SearchAndReplaceTest, TermsCombineAndClearingForgetsEverything)
{
    SearchAndReplace& search = SearchAndReplace::getSearchAndReplace();
    // A component has to meet both terms. The first has BAC and 45 and becomes BQC; the second has
    // the A but an angle of 90, so its name is left alone although the text term alone would
    // match.
    search.addParameter(std::make_unique<SearchParameterString>("cn", "A", true, "Q"));
    search.addParameter(std::make_unique<SearchParameterDouble>("an", 45.0));
    StandardComponent* both = keyed("cn-BAC+an-45");
    StandardComponent* nameOnly = keyed("cn-BAC+an-90");
    search.matchAndReplace(both);
    search.matchAndReplace(nameOnly);
    EXPECT_EQ(search.getMatchCount(), 1);
    EXPECT_EQ(keyOf(both, "cn"), "BQC");
    EXPECT_EQ(keyOf(nameOnly, "cn"), "BAC");
    search.clear();
    EXPECT_EQ(search.getMatchCount(), 0);
    EXPECT_TRUE(search.terms().empty());
    EXPECT_TRUE(search.matches().empty());
}

TEST_F(SearchAndReplaceTest, RegenerationNeedsANameAndAStandardAndReportsFailure)
{
    SearchAndReplace& search = SearchAndReplace::getSearchAndReplace();
    search.addParameter(std::make_unique<SearchParameterString>("cn", "FL", true, "FX"));
    StandardComponent* noStandard = keyed("cn-FL150");
    // Two standards are given on purpose. The report expected below names DIN, so the m_st value
    // is the one used, not ANSI from st.
    StandardComponent* unknown = keyed("cn-FL151+m_st-DIN+st-ANSI");
    search.matchAndReplace(noStandard);
    search.matchAndReplace(unknown);
    // Both match and are renamed, since a standard is needed for regeneration alone. The report
    // therefore carries the new name FX151, not FL151.
    ASSERT_EQ(search.getMatchCount(), 2);
    EXPECT_EQ(keyOf(noStandard, "cn"), "FX150");
    search.regenerateMatched(node);
    // Only the object with a standard is regenerated; this catalogue has no such component.
    EXPECT_FALSE(shows("FX150"));
    EXPECT_TRUE(shows("Problem regenerating component FX151 from standard DIN"));
}

}  // namespace
