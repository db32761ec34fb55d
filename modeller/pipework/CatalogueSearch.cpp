/*
 * Finds model objects by their catalogue attributes and renames the components found. Terms are
 * added first, objects are then offered one at a time, and replaceInMatches finally works through
 * the collected list. Matches are plain pointers that the search does not own, so the objects must
 * outlive the list; clear() starts a new search.
 */
#include "CatalogueSearch.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/shell/MainWindowServices.h"

#include <cmath>
#include <cstdlib>

namespace {

bool catalogueValue(Global3DEntity& object, const std::string& key, std::string& value)
{
    bool prefixed = false;
    object.parseKeyValues();
    return object.getKeyString(key, value, prefixed);
}

// The component name with the search text replaced; unchanged without a
// replacement text (an empty replacement never wipes a name).
std::string replacedName(const std::string& name, const SearchParameterString& term)
{
    if (term.replacement().empty())
        return name;
    if (!term.isPartial())
        return name == term.text() ? term.replacement() : name;
    if (term.text().empty())
        return name;
    // Scanning resumes after each match in the original name, so inserted text is never searched
    // again. With "90" replaced by "45", "E90-90" gives "E45", then "E45-45". An empty search text
    // would match without advancing, hence the return above.
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = name.find(term.text()); at != std::string::npos; at = name.find(term.text(), from)) {
        out.append(name, from, at - from);
        out += term.replacement();
        from = at + term.text().size();
    }
    out.append(name, from, std::string::npos);
    return out;
}

}  // namespace

bool SearchParameterString::accepts(Global3DEntity& object) const
{
    std::string value;
    if (!catalogueValue(object, key(), value))
        return false;
    // An empty text with partial matching accepts any value, but the object must still have the
    // key.
    return partial_ ? value.find(text_) != std::string::npos : value == text_;
}

bool SearchParameterDouble::accepts(Global3DEntity& object) const
{
    std::string value;
    if (!catalogueValue(object, key(), value) || value.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (end == value.c_str())
        return false;
    // The tolerance is relative above 1 and absolute below it: 1e-6 for a value of 1000, 1e-9 for
    // 0.5.
    return std::fabs(v - value_) <= 1e-9 * std::fmax(1.0, std::fabs(value_));
}

CatalogueSearch& CatalogueSearch::instance()
{
    static CatalogueSearch* search = [] {
        auto* made = new CatalogueSearch;
        // The first use also registers the search as the receiver of offered objects; before that,
        // nothing reaches it from this slot.
        objectSearchOffer() = [](Global3DEntity* object) { return CatalogueSearch::instance().offer(object); };
        return made;
    }();
    return *search;
}

void CatalogueSearch::clear()
{
    terms_.clear();
    matches_.clear();
}

void CatalogueSearch::addTerm(std::unique_ptr<SearchParameter> term)
{
    if (term)
        terms_.push_back(std::move(term));
}

bool CatalogueSearch::offer(Global3DEntity* object)
{
    if (object == nullptr || terms_.empty())
        return true;
    for (const auto& term : terms_)
        if (!term->accepts(*object))
            return true;
    matches_.push_back(object);
    return true;
}

void CatalogueSearch::replaceInMatches(RotVkNode*)
{
    for (Global3DEntity* object : matches_) {
        std::string name;
        std::string standard;
        if (!catalogueValue(*object, "cn", name) || !catalogueValue(*object, "st", standard) || name.empty() ||
            standard.empty())
            continue;
        // Name terms apply in the order they were added, each to the result of the one before.
        std::string replaced = name;
        for (const auto& term : terms_)
            if (term->key() == "cn")
                if (const auto* text = dynamic_cast<const SearchParameterString*>(term.get()))
                    replaced = replacedName(replaced, *text);
        object->setKeyValue("cn", replaced);
        object->writeKeyValues();
        object->rebuildBody();
        if (object->getBody() != nullptr)
            showStatusMessage(("Successfully regenerated component " + replaced + " in standard " + standard).c_str());
        else
            showStatusMessage(("Problem regenerating component " + replaced + " in standard " + standard).c_str());
    }
}
