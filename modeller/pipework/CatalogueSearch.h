#pragma once
// The program-wide search over the catalogue attributes (key strings) of the
// model's objects: a list of terms that an object must all satisfy, the list
// of objects that did, and the replacement of the component name in them.

#include <memory>
#include <string>
#include <vector>

class Global3DEntity;
class RotVkNode;

class SearchParameter {
public:
    explicit SearchParameter(std::string key) : key_(std::move(key)) {}
    virtual ~SearchParameter() = default;
    const std::string& key() const { return key_; }
    // Whether the object's catalogue attributes satisfy the term.
    virtual bool accepts(Global3DEntity& object) const = 0;

private:
    std::string key_;
};

// A text term; with partial matching the text may lie inside a longer value.
// The replacement text takes the place of the matched text on replacement.
class SearchParameterString : public SearchParameter {
public:
    SearchParameterString(std::string key, std::string text, bool partial, std::string replacement)
        : SearchParameter(std::move(key)), text_(std::move(text)), partial_(partial),
          replacement_(std::move(replacement))
    {
    }
    bool accepts(Global3DEntity& object) const override;
    const std::string& text() const { return text_; }
    bool isPartial() const { return partial_; }
    const std::string& replacement() const { return replacement_; }

private:
    std::string text_;
    bool partial_;
    std::string replacement_;
};

// A number term: the key's value read as a number equals it.
class SearchParameterDouble : public SearchParameter {
public:
    SearchParameterDouble(std::string key, double value) : SearchParameter(std::move(key)), value_(value) {}
    bool accepts(Global3DEntity& object) const override;
    double value() const { return value_; }

private:
    double value_;
};

class CatalogueSearch {
public:
    // The program's one search (made on first use; objects offer themselves to it).
    static CatalogueSearch& instance();

    // Drops the terms and empties the matches.
    void clear();
    void addTerm(std::unique_ptr<SearchParameter> term);
    const std::vector<std::unique_ptr<SearchParameter>>& terms() const { return terms_; }
    // Appends the object to the matches when every term accepts it (and
    // there is at least one term); true either way.
    bool offer(Global3DEntity* object);
    const std::vector<Global3DEntity*>& matches() const { return matches_; }
    int matchCount() const { return static_cast<int>(matches_.size()); }
    // Gives every match with a component name and a standard the replaced
    // component name and rebuilds it; nothing without matches.
    void replaceInMatches(RotVkNode* node);

private:
    std::vector<std::unique_ptr<SearchParameter>> terms_;
    std::vector<Global3DEntity*> matches_;
};
