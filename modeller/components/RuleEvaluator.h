#pragma once
// Evaluation of catalogue rules: formulas over a component's named
// dimensions, computed by muParser with sin, cos and tan in degrees.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace mu {
class Parser;
}

// What a component offers the evaluator.
class DimensionInterface {
public:
    virtual ~DimensionInterface() = default;
    // 0 with the value; 1 no dimension of that name; 2 the dimension is
    // variable and has no value at present.
    virtual int getDimensionValue(const std::string& name, double& value) = 0;
};

class RuleEvaluator {
public:
    enum ErrorKind {
        NoError = 0,
        NoComponent = 1,
        EmptyFormula = 2,
        DimensionsUnresolved = 3,
        ParserFailure = 4
    };

    RuleEvaluator();
    ~RuleEvaluator();
    RuleEvaluator(const RuleEvaluator&) = delete;
    RuleEvaluator& operator=(const RuleEvaluator&) = delete;

    // The formula's value for the component: 0 with the value, else the
    // error kind (value 0). Each formula text is parsed once and its parser
    // kept; what one evaluation gives depends only on the formula and the
    // component's present values.
    int evaluate(const std::string& formula, DimensionInterface* component, double& value);
    // The text of the last failure; empty after a success.
    std::string getErrorText() const;
    int getErrorKind() const { return errorKind; }

    // The names a formula (without blanks) asks of the component, each once,
    // in name order: fields between the operator characters that hold a
    // character other than digits and punctuation, function names aside. A
    // backslash before an operator character keeps it inside the field.
    std::set<std::string> collectIdentifiers(const std::string& text) const;
    static bool hasNameCharacter(const std::string& text);

private:
    // A formula's parser, its dimension names in name order and the values
    // the parser reads them from.
    struct CompiledRule {
        std::string text;  // without blanks
        std::vector<std::string> names;
        std::vector<double> values;
        std::unique_ptr<mu::Parser> parser;
    };
    CompiledRule& compiled(const std::string& formula);
    int resolveDimensions(DimensionInterface& component, CompiledRule& rule);
    bool evaluateCompiled(CompiledRule& rule, double& value);

    // Kept parsers by formula text; emptied when it grows past its bound.
    std::unordered_map<std::string, CompiledRule> parsers;
    // The formula asked last and its parser: a component's rules are often
    // asked one after the other for many components.
    std::string lastFormula;
    CompiledRule* lastRule = nullptr;

    std::set<std::string> functionNames;
    std::set<std::string> operators;
    std::string delimiters;
    int errorKind = NoError;
    std::string errorText;
};

// The one evaluator of the program.
extern RuleEvaluator ruleEvaluator;

// The text without any white space.
std::string removeBlanks(const std::string& text);
// The texts of the set, concatenated in order.
std::string joinTokens(const std::set<std::string>& tokens);
