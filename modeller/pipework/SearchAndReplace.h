#pragma once
// The program-wide search and replace over the catalogue keys (key strings)
// of the model's objects: terms that each test one key, all of which an
// object must satisfy; the objects that did, with their keys replaced; and
// the regeneration of the matched catalogue components from the catalogue.

#include <memory>
#include <string>
#include <vector>

class Global3DEntity;
class RotVkNode;

class SearchParameter {
public:
    explicit SearchParameter(std::string name) : name_(std::move(name)) {}
    virtual ~SearchParameter() = default;
    // The key of the object's key string that the term tests.
    const std::string& name() const { return name_; }
    // Whether the object's key satisfies the term (a text term remembers the
    // key's text for replace).
    virtual bool matches(Global3DEntity* object) = 0;
    // Puts the replacement into the object's keys (not yet written to its body).
    virtual void replace(Global3DEntity* object) = 0;

private:
    std::string name_;
};

// A text term: the key's whole text equals the pattern, or with partial
// matching holds it. Replacing puts the replacement in place of the first
// occurrence (partial) or of the whole text; an empty replacement keeps the text.
class SearchParameterString : public SearchParameter {
public:
    SearchParameterString(std::string name, std::string pattern, bool partial, std::string replacement)
        : SearchParameter(std::move(name)), pattern_(std::move(pattern)), partial_(partial),
          replacement_(std::move(replacement))
    {
    }
    bool matches(Global3DEntity* object) override;
    void replace(Global3DEntity* object) override;
    const std::string& pattern() const { return pattern_; }
    bool isPartial() const { return partial_; }
    const std::string& replacement() const { return replacement_; }

private:
    std::string pattern_;
    bool partial_;
    std::string lastMatch_;
    std::string replacement_;
};

// A number term: the key read as a number lies within 0.00001 of the value.
class SearchParameterDouble : public SearchParameter {
public:
    SearchParameterDouble(std::string name, double value) : SearchParameter(std::move(name)), value_(value) {}
    bool matches(Global3DEntity* object) override;
    void replace(Global3DEntity*) override {}
    double value() const { return value_; }

private:
    double value_;
};

class SearchAndReplace {
public:
    // The program's one instance (made on first use; objects offer
    // themselves to it through their search slot).
    static SearchAndReplace& getSearchAndReplace();

    // Drops the terms and empties the matches; the count goes back to 0.
    void clear();
    void addParameter(std::unique_ptr<SearchParameter> term);
    const std::vector<std::unique_ptr<SearchParameter>>& terms() const { return terms_; }
    // When every term matches the object (and there is one): replaces the
    // keys, writes them to the body and counts and keeps the object. True.
    bool matchAndReplace(Global3DEntity* object);
    const std::vector<Global3DEntity*>& matches() const { return matched_; }
    int getMatchCount() const { return matchCount_; }
    // Rebuilds each matched catalogue component with a name and a standard
    // from the catalogue into the model at node, reporting each on the
    // status line.
    void regenerateMatched(RotVkNode* node);

private:
    std::vector<std::unique_ptr<SearchParameter>> terms_;
    std::vector<Global3DEntity*> matched_;
    int matchCount_ = 0;
};

// Fills the catalogue search with the terms of the two texts ("cn" a text
// term with partial matching and its replacement, "an" a number term, other
// keys ignored); false with a status message when a text does not parse.
bool buildSearchAndReplaceTerms(const std::string& searchText, const std::string& replaceText);
