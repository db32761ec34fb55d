/*
 * Computes formulas by binding a component's dimensions to the variables of a kept muParser
 * parser. evaluate finds or builds the compiled rule, has resolveDimensions fetch the present
 * values into it, and then runs the parser, which reads those values through pointers. Only the
 * parsing is reused between calls; the values are fetched anew. The error kind and text belong to
 * the evaluator and are reset by the next evaluate, so getErrorText has to be read before that.
 */
#include "RuleEvaluator.h"

#include "core/TextFunctions.h"

#include <muParser.h>

#include <cctype>
#include <cmath>
#include <vector>

RuleEvaluator ruleEvaluator;

namespace {

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;

// These replace muParser's radian functions of the same names, so sin(30) in a formula gives 0.5.
double sinDegrees(double angle) { return std::sin(angle * DEGREES_TO_RADIANS); }
double cosDegrees(double angle) { return std::cos(angle * DEGREES_TO_RADIANS); }
double tanDegrees(double angle) { return std::tan(angle * DEGREES_TO_RADIANS); }

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty())
            text += ',';
        text += name;
    }
    return text;
}

}  // namespace

std::string removeBlanks(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // The cast matters: isspace is undefined for a negative char, which characters above 127
        // can be.
        if (!std::isspace(static_cast<unsigned char>(c)))
            result += c;
    }
    return result;
}

std::string joinTokens(const std::set<std::string>& tokens)
{
    std::string text;
    for (const std::string& token : tokens)
        text += token;
    return text;
}

// delimiters is built from operators and so must stay declared after it in the class. The set
// sorts its texts, which makes the string "()*+-/^".
RuleEvaluator::RuleEvaluator()
    : functionNames{"sqrt", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh",
                    "tanh", "log2", "log10", "ln", "abs", "exp", "rint", "sign", "pow"},
      operators{"(", ")", "+", "-", "*", "/", "^"},
      delimiters(joinTokens(operators))
{
}

// "12.5" holds digits and punctuation only and is a number here; "d1" has a letter and counts as a
// name.
bool RuleEvaluator::hasNameCharacter(const std::string& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isdigit(u) && !std::ispunct(u))
            return true;
    }
    return false;
}

// "2*sin(an)+d" splits at the operators into 2, sin, an and d; the number and the function name
// drop out, leaving {"an", "d"}.
std::set<std::string> RuleEvaluator::collectIdentifiers(const std::string& text) const
{
    std::set<std::string> names;
    for (const std::string& field : splitStringEscaped(text, delimiters, '\\')) {
        if (hasNameCharacter(field) && functionNames.count(field) == 0 && field != " ")
            names.insert(field);
    }
    return names;
}

// Defined here, where mu::Parser is a complete type, as the unique_ptr in CompiledRule needs it to
// delete the parser.
RuleEvaluator::~RuleEvaluator() = default;

namespace {

// Formulas of a catalogue are few; inputs of unbounded variety (a fuzzer)
// must not make the kept parsers grow without end.
constexpr std::size_t keptParserLimit = 4096;

}  // namespace

// Looks at the last formula first, then in the map, and parses only when both miss. lastRule may
// point into the map because an unordered_map does not move its elements when it grows; only the
// clearing below ends their life. The key is the formula as given, so "a + b" and "a+b" are kept
// separately.
RuleEvaluator::CompiledRule& RuleEvaluator::compiled(const std::string& formula)
{
    if (lastRule != nullptr && formula == lastFormula)
        return *lastRule;
    if (const auto found = parsers.find(formula); found != parsers.end()) {
        lastFormula = formula;
        lastRule = &found->second;
        return found->second;
    }
    // Done before the new entry is made, so the returned reference is not cleared away. With 4096
    // rules kept, the next new formula empties the map and becomes its only entry.
    if (parsers.size() >= keptParserLimit) {
        parsers.clear();
        lastRule = nullptr;
    }
    CompiledRule& rule = parsers[formula];
    lastFormula = formula;
    lastRule = &rule;
    rule.text = removeBlanks(formula);
    const std::set<std::string> names = collectIdentifiers(rule.text);
    rule.names.assign(names.begin(), names.end());
    // The parser reads the values in place: the vector is never resized.
    rule.values.assign(rule.names.size(), 0.0);
    rule.parser = std::make_unique<mu::Parser>();
    try {
        rule.parser->DefineFun("sin", sinDegrees);
        rule.parser->DefineFun("cos", cosDegrees);
        rule.parser->DefineFun("tan", tanDegrees);
        for (std::size_t i = 0; i < rule.names.size(); ++i)
            rule.parser->DefineVar(rule.names[i], &rule.values[i]);
        rule.parser->SetExpr(rule.text);
    } catch (const mu::Parser::exception_type&) {
        // Reported by the evaluation, which meets the same failure.
    }
    return rule;
}

int RuleEvaluator::resolveDimensions(DimensionInterface& component, CompiledRule& rule)
{
    bool resolved = true;
    // The call stands left of &&, so every name is asked for even after one has failed. A formula
    // without names resolves at once.
    for (std::size_t i = 0; i < rule.names.size(); ++i)
        resolved = component.getDimensionValue(rule.names[i], rule.values[i]) == 0 && resolved;
    if (resolved)
        return NoError;
    // A second pass sorts the unresolved names by the component's answer; its values go to a
    // scratch variable, not to the parser's.
    std::vector<std::string> missing;
    std::vector<std::string> variable;
    for (std::size_t i = 0; i < rule.names.size(); ++i) {
        double value = 0.0;
        switch (component.getDimensionValue(rule.names[i], value)) {
        case 0: break;
        case 2: variable.push_back(rule.names[i]); break;
        default: missing.push_back(rule.names[i]); break;
        }
    }
    if (!missing.empty())
        errorText = " Missing dimensions: " + joined(missing);
    if (!variable.empty())
        errorText = " Variable dimensions: " + joined(variable);
    return DimensionsUnresolved;
}

// Sets value only for a finite result, so after a failure the caller still sees the 0.0 that
// evaluate stored.
bool RuleEvaluator::evaluateCompiled(CompiledRule& rule, double& value)
{
    try {
        const double result = rule.parser->Eval();
        // A division by zero or a root of a negative number is no dimension.
        if (!std::isfinite(result)) {
            errorText = "Result is not a number in expression \"" + rule.text + "\"";
            errorKind = ParserFailure;
            return false;
        }
        value = result;
        return true;
    } catch (const mu::Parser::exception_type& error) {
        // The parser keeps its expression with a blank of its own at the end.
        std::string expression = error.GetExpr();
        if (!expression.empty() && expression.back() == ' ')
            expression.pop_back();
        errorText = error.GetMsg() + " in expression \"" + expression + "\"";
        errorKind = ParserFailure;
        return false;
    }
}

// For "2*d" with d at 3 the result is 6; if d has become 4 by the next call, the same parser gives
// 8. An empty formula is reported before a null component when both apply.
int RuleEvaluator::evaluate(const std::string& formula, DimensionInterface* component, double& value)
{
    value = 0.0;
    errorText.clear();
    errorKind = NoError;
    if (formula.empty())
        return errorKind = EmptyFormula;
    if (component == nullptr)
        return errorKind = NoComponent;
    CompiledRule& rule = compiled(formula);
    errorKind = resolveDimensions(*component, rule);
    if (errorKind != NoError)
        return errorKind;
    if (!evaluateCompiled(rule, value))
        return ParserFailure;
    return NoError;
}

std::string RuleEvaluator::getErrorText() const
{
    switch (errorKind) {
    case NoComponent: return "Object is NULL";
    case EmptyFormula: return "No expression found!";
    case DimensionsUnresolved: return errorText;
    case ParserFailure: return "Expression syntax error: " + errorText;
    default: return {};
    }
}
