/*
 * Evaluates text formulas through the shared `ruleEvaluator` object and checks the returned code,
 * the value and the error text. A formula's names are looked up in the component passed with it,
 * here a FixedDimensions built from a map of values and a list of variable names. The evaluator
 * keeps the error of its latest call, so the error getters have to be read before the next
 * evaluate. The codes seen here are 0 for success, 1 for no component, 2 for an empty formula, 3
 * for names without a usable value and 4 for a formula that cannot be parsed or has no finite
 * result.
 */
#include "FixedDimensions.h"

#include "modeller/components/RuleEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

struct RuleCase {
    const char* formula;
    int result;
    double value;
    const char* errorText;  // exact text, or for parser failures its start
};

// Used as the start value of results: NaN fails any comparison, so a call that forgot to write its
// result would be noticed, also where 0 is expected.
const double nan = std::nan("");

TEST(RuleEvaluatorTest, FormulasOverDimensions)
{
    // Angles go in as degrees but come out as radians: sin(90) is 1, asin(1) is pi / 2. rint
    // rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2, in sum 1. Names with no built-in
    // meaning, such as log and pi, count as missing dimensions, and 1e-3 reads as the name 1e
    // minus 3. A backslash makes the operator after it part of the name, so d\-x is the single
    // name d-x. Names in an error are sorted: c+b reports b,c.
    const RuleCase cases[] = {
        {"", 2, 0, "No expression found!"},
        {"sin(90)", 0, 1.0, ""},
        {"asin(1)", 0, 1.5707963267948966, ""},
        {"tan(45)", 0, 1.0, ""},
        {"cos(60)", 0, 0.5, ""},
        {"atan(1)", 0, 0.7853981633974483, ""},
        {"sinh(0)+cosh(0)+tanh(0)", 0, 1.0, ""},
        {"d/2 + e", 3, 0, " Missing dimensions: e"},
        {"c+b", 3, 0, " Missing dimensions: b,c"},
        {"a+v", 3, 0, " Variable dimensions: v"},
        {"v+a+w", 3, 0, " Variable dimensions: v,w"},
        {"sqrt(d)", 0, std::sqrt(10.0), ""},
        {"log(d)", 3, 0, " Missing dimensions: log"},
        {"1e-3", 3, 0, " Missing dimensions: 1e"},
        {"d / 2", 0, 5.0, ""},
        {"d/2", 0, 5.0, ""},
        {" d\t/ 2 ", 0, 5.0, ""},
        {"2^3+m_an", 0, 53.0, ""},
        {"rint(2.5)+rint(-2.5)", 0, 1.0, ""},
        {"sign(0-d)+sign(0)+sign(d)", 0, 0.0, ""},
        {"abs(0-d)", 0, 10.0, ""},
        {"ln(exp(2))+log10(1000)+log2(8)", 0, 8.0, ""},
        {"d\\-x", 3, 0, " Missing dimensions: d-x"},
        {"pi*d", 3, 0, " Missing dimensions: pi"},
        {"d**", 4, 0, "Expression syntax error: "},
        {"pow(2,3)", 4, 0, "Expression syntax error: "},
        {"   ", 4, 0, "Expression syntax error: "},
        // No dimension is infinite or not a number.
        {"d/0", 4, 0, "Expression syntax error: "},
        {"sqrt(0-d)", 4, 0, "Expression syntax error: "},
    };
    for (const RuleCase& c : cases) {
        FixedDimensions component({{"d", 10.0}, {"a", 1.0}, {"m_an", 45.0}}, {"v", "w"});
        double value = nan;
        const int result = ruleEvaluator.evaluate(c.formula, &component, value);
        EXPECT_EQ(result, c.result) << c.formula;
        EXPECT_EQ(ruleEvaluator.getErrorKind(), c.result) << c.formula;
        // On failure the value is expected to be 0, not left as it was.
        EXPECT_NEAR(value, c.value, 1e-12) << c.formula;
        const std::string text = ruleEvaluator.getErrorText();
        // After the fixed start comes the parser's own message, so just the start is compared for
        // code 4.
        if (c.result == 4)
            EXPECT_EQ(text.rfind(c.errorText, 0), 0u) << c.formula << ": " << text;
        else
            EXPECT_EQ(text, c.errorText) << c.formula;
    }
}

TEST(RuleEvaluatorTest, NoComponent)
{
    // Starting from 3 shows that the value is set to 0 even when there is no component to ask.
    double value = 3.0;
    EXPECT_EQ(ruleEvaluator.evaluate("d", nullptr, value), 1);
    EXPECT_EQ(ruleEvaluator.getErrorText(), "Object is NULL");
    EXPECT_EQ(value, 0.0);
}

TEST(RuleEvaluatorTest, ParserFailureNamesTheExpression)
{
    FixedDimensions component({{"d", 10.0}});
    double value = 0.0;
    // The formula is passed with a blank, but the message quotes it as d**, the form without
    // blanks.
    ASSERT_EQ(ruleEvaluator.evaluate("d **", &component, value), 4);
    const std::string text = ruleEvaluator.getErrorText();
    const std::string tail = " in expression \"d**\"";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    // Beyond the fixed start and the quoted formula there must be at least two more characters,
    // which is where the parser's message stands.
    EXPECT_GT(text.size(), std::string("Expression syntax error: ").size() + tail.size() + 1);
    // A success afterwards leaves no error.
    ASSERT_EQ(ruleEvaluator.evaluate("d", &component, value), 0);
    EXPECT_EQ(ruleEvaluator.getErrorText(), "");
}

// Function names and numbers are never asked of the component; every other
// name is asked once.
TEST(RuleEvaluatorTest, OnlyDimensionNamesAreAsked)
{
    FixedDimensions component({{"d", 16.0}, {"e", 2.0}});
    double value = 0.0;
    // Both d and e occur twice in the formula, yet each appears once in the list of names asked.
    ASSERT_EQ(ruleEvaluator.evaluate("sqrt(d)+sin(e)*e+2.5-d", &component, value), 0);
    EXPECT_EQ(component.asked, (std::vector<std::string>{"d", "e"}));
    // Only the plus splits this text. A comma and a > belong to the name, and the escaped star
    // stays in it while its backslash is dropped.
    EXPECT_EQ(ruleEvaluator.collectIdentifiers("a,b+c\\*d>2"), (std::set<std::string>{"a,b", "c*d>2"}));
    // This tells names from numbers: the letter in 1e makes it a name, while digits and a point do
    // not.
    EXPECT_TRUE(RuleEvaluator::hasNameCharacter("1e"));
    EXPECT_FALSE(RuleEvaluator::hasNameCharacter("0.5"));
    EXPECT_FALSE(RuleEvaluator::hasNameCharacter(""));
}

// A formula met again is not parsed again, yet answers from the values of
// the component at hand, and a failing one fails the same way each time.
TEST(RuleEvaluatorTest, RepeatedFormulasFollowThePresentValues)
{
    struct Step {
        const char* formula;
        std::map<std::string, double> values;
        std::vector<std::string> variables;
        int result;
        double value;
        const char* errorText;
    };
    // The order of the steps matters, as the evaluator carries over what it learned of a formula.
    // d/2+e gives 10/2 + 1 = 6, then 4/2 + 0.5 = 2.5 with new values. It then fails twice when e
    // is missing or variable, and must still give 2/2 + 2 = 3 afterwards. In the same way d/e
    // fails for 2/0 and then gives 2/4 = 0.5.
    const Step steps[] = {
        {"d/2+e", {{"d", 10}, {"e", 1}}, {}, 0, 6.0, ""},
        {"d/2+e", {{"d", 4}, {"e", 0.5}}, {}, 0, 2.5, ""},
        {"d / 2 + e", {{"d", 8}, {"e", 0}}, {}, 0, 4.0, ""},
        {"d/2+e", {{"d", 4}}, {}, 3, 0.0, " Missing dimensions: e"},
        {"d/2+e", {{"d", 4}}, {"e"}, 3, 0.0, " Variable dimensions: e"},
        {"d/2+e", {{"d", 2}, {"e", 2}}, {}, 0, 3.0, ""},
        {"d/e", {{"d", 2}, {"e", 0}}, {}, 4, 0.0, "Expression syntax error: Result is not a number"},
        {"d/e", {{"d", 2}, {"e", 4}}, {}, 0, 0.5, ""},
        {"d**", {{"d", 2}}, {}, 4, 0.0, "Expression syntax error: "},
        {"d**", {{"d", 3}}, {}, 4, 0.0, "Expression syntax error: "},
    };
    for (const Step& step : steps) {
        FixedDimensions component(step.values, step.variables);
        double value = nan;
        EXPECT_EQ(ruleEvaluator.evaluate(step.formula, &component, value), step.result) << step.formula;
        // Exact comparison works because these results, such as 2.5 and 0.5, have exact binary
        // forms.
        EXPECT_EQ(value, step.value) << step.formula;
        const std::string text = ruleEvaluator.getErrorText();
        EXPECT_EQ(text.rfind(step.errorText, 0), 0u) << step.formula << ": " << text;
    }
}

TEST(RuleEvaluatorTest, TextHelpers)
{
    // Tabs and line ends count as blanks too, inside the text as well as at its ends.
    EXPECT_EQ(removeBlanks(" a \t+ b\n"), "a+b");
    EXPECT_EQ(joinTokens({"(", ")", "+", "-", "*", "/", "^"}), "()*+-/^");
}

}  // namespace
