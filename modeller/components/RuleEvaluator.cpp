#include "RuleEvaluator.h"

#include "core/TextFunctions.h"

#include <muParser.h>

#include <cctype>
#include <cmath>
#include <vector>

RuleEvaluator ruleEvaluator;

namespace {

constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;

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

} // namespace

std::string removeBlanks(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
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

RuleEvaluator::RuleEvaluator()
    : functionNames{"sqrt", "sin",  "cos",  "tan",   "asin",  "acos", "atan", "sinh", "cosh",
                    "tanh", "log2", "log10", "ln",   "abs",   "exp",  "rint", "sign", "pow"},
      operators{"(", ")", "+", "-", "*", "/", "^"},
      delimiters(joinTokens(operators))
{
}

bool RuleEvaluator::hasNameCharacter(const std::string& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isdigit(u) && !std::ispunct(u))
            return true;
    }
    return false;
}

std::set<std::string> RuleEvaluator::collectIdentifiers(const std::string& text) const
{
    std::set<std::string> names;
    for (const std::string& field : splitStringEscaped(text, delimiters, '\\')) {
        if (hasNameCharacter(field) && functionNames.count(field) == 0 && field != " ")
            names.insert(field);
    }
    return names;
}

int RuleEvaluator::resolveDimensions(DimensionInterface& component, std::map<std::string, double>& table)
{
    std::vector<std::string> missing;
    std::vector<std::string> variable;
    for (auto& [name, number] : table) {
        double value = 0.0;
        switch (component.getDimensionValue(name, value)) {
        case 0: number = value; break;
        case 2: variable.push_back(name); break;
        default: missing.push_back(name); break;
        }
    }
    if (!missing.empty())
        errorText = " Missing dimensions: " + joined(missing);
    if (!variable.empty())
        errorText = " Variable dimensions: " + joined(variable);
    return missing.empty() && variable.empty() ? NoError : DimensionsUnresolved;
}

bool RuleEvaluator::parseAndEvaluate(const std::string& text, const std::map<std::string, double>& table,
                                     double& value)
{
    std::vector<double> values;
    values.reserve(table.size());
    mu::Parser parser;
    try {
        parser.DefineFun("sin", sinDegrees);
        parser.DefineFun("cos", cosDegrees);
        parser.DefineFun("tan", tanDegrees);
        for (const auto& [name, number] : table) {
            values.push_back(number);
            parser.DefineVar(name, &values.back());
        }
        parser.SetExpr(text);
        const double result = parser.Eval();
        // A division by zero or a root of a negative number is no dimension.
        if (!std::isfinite(result)) {
            errorText = "Result is not a number in expression \"" + text + "\"";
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

int RuleEvaluator::evaluate(const std::string& formula, DimensionInterface* component, double& value)
{
    value = 0.0;
    errorText.clear();
    errorKind = NoError;
    if (formula.empty())
        return errorKind = EmptyFormula;
    if (component == nullptr)
        return errorKind = NoComponent;
    const std::string text = removeBlanks(formula);
    std::map<std::string, double> table;
    for (const std::string& name : collectIdentifiers(text))
        table.emplace(name, 0.0);
    errorKind = resolveDimensions(*component, table);
    if (errorKind != NoError)
        return errorKind;
    if (!parseAndEvaluate(text, table, value))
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
