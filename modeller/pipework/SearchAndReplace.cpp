/*
 * Searches model objects by the keys they carry, rewrites the keys of those that match, and
 * rebuilds the matched components from the catalogue. buildSearchAndReplaceTerms turns two texts
 * into terms held by one shared instance, and objects reach matchAndReplace through a callback
 * slot that is filled when that instance is first asked for. Matched objects are kept as plain
 * pointers, so they must still exist when regenerateMatched reads them. Terms and matches pile up
 * from one search to the next until clear is called.
 */
#include "SearchAndReplace.h"

#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/pipework/ForgeModelBuild.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/NodeCommands.h"
#include "modeller/shell/MainWindowServices.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

bool keyText(Global3DEntity& object, const std::string& key, std::string& value)
{
    bool prefixed = false;
    object.parseKeyValues();
    return object.getKeyString(key, value, prefixed);
}

}  // namespace

bool SearchParameterString::matches(Global3DEntity* object)
{
    if (object == nullptr)
        return false;
    std::string text;
    if (!keyText(*object, name(), text) || text.empty())
        return false;
    if (pattern_.empty())
        return false;
    // The text is kept before the test, so it may come from an object that then fails.
    // matchAndReplace calls replace only once every term has matched, so by then each text term
    // holds the text of the object being changed.
    lastMatch_ = text;
    return partial_ ? text.find(pattern_) != std::string::npos : text == pattern_;
}

void SearchParameterString::replace(Global3DEntity* object)
{
    if (lastMatch_.empty() || object == nullptr)
        return;
    // Without a replacement text the name stays: an empty replacement would
    // cut the matched text out of it.
    if (replacement_.empty()) {
        lastMatch_.clear();
        return;
    }
    // With pattern "AB" and replacement "X", a key "AB-AB" becomes "X-AB": only the first
    // occurrence changes.
    if (partial_) {
        const std::size_t at = lastMatch_.find(pattern_);
        if (at != std::string::npos)
            lastMatch_.replace(at, pattern_.size(), replacement_);
    } else {
        lastMatch_ = replacement_;
    }
    object->setKeyValue(name(), lastMatch_);
    // With the text emptied, another replace without a new match returns at once.
    lastMatch_.clear();
}

bool SearchParameterDouble::matches(Global3DEntity* object)
{
    if (object == nullptr)
        return false;
    double v = 0.0;
    bool prefixed = false;
    object->parseKeyValues();
    return object->getKeyReal(name(), v, prefixed) && std::fabs(v - value_) <= 0.00001;
}

SearchAndReplace& SearchAndReplace::getSearchAndReplace()
{
    // The initialiser runs once and the instance is never deleted, so the callback can reach it
    // until the program ends.
    static SearchAndReplace* instance = [] {
        auto* made = new SearchAndReplace;
        objectSearchOffer() = [](Global3DEntity* object) {
            return SearchAndReplace::getSearchAndReplace().matchAndReplace(object);
        };
        return made;
    }();
    return *instance;
}

void SearchAndReplace::clear()
{
    terms_.clear();
    matched_.clear();
    matchCount_ = 0;
}

void SearchAndReplace::addParameter(std::unique_ptr<SearchParameter> term)
{
    if (term)
        terms_.push_back(std::move(term));
}

bool SearchAndReplace::matchAndReplace(Global3DEntity* object)
{
    // Without this test an empty term list would pass the loop below and count every object as a
    // match.
    if (object == nullptr || terms_.empty())
        return true;
    // All terms are tested before any of them replaces, so an object that fails a later term keeps
    // its keys unchanged.
    for (const auto& term : terms_)
        if (!term->matches(object))
            return true;
    for (const auto& term : terms_)
        term->replace(object);
    ++matchCount_;
    object->writeKeyValues();
    // There is no check for duplicates: an object offered twice that matches twice is counted and
    // rebuilt twice.
    matched_.push_back(object);
    return true;
}

void SearchAndReplace::regenerateMatched(RotVkNode* node)
{
    if (matchCount_ <= 0)
        return;
    for (Global3DEntity* object : matched_) {
        std::string name, standard;
        // The keys are read after replacement, so the component is rebuilt under its new name.
        keyText(*object, "cn", name);
        if (!keyText(*object, "m_st", standard) || standard.empty())
            keyText(*object, "st", standard);
        if (name.empty() || standard.empty())
            continue;
        std::string resolved;
        // Stays false when the name does not resolve, when there is no engine and when the build
        // fails; all three give the "Problem" message.
        bool built = false;
        if (resolveComponentName(name, standard, resolved)) {
            if (Forge* engine = getForge()) {
                engine->setVariablesFromEntity(resolved, standard, object);
                StandardComponent* made = nullptr;
                built = makeStandardComponent(node, nullptr, made, resolved, standard, engine);
                // The build made the component's reference body; the instance it hands back is not wanted.
                delete made;
                engine->clearVariables();
            }
        }
        // A name the catalogue does not resolve is reported as the object holds it.
        const std::string shown = resolved.empty() ? name : resolved;
        if (built)
            showStatusMessage(("Successfully regenerated component " + shown + " in standard " + standard).c_str());
        else
            showStatusMessage(("Problem regenerating component " + shown + " from standard " + standard).c_str());
    }
}

bool buildSearchAndReplaceTerms(const std::string& searchText, const std::string& replaceText)
{
    std::map<std::string, std::string> search;
    if (!parseKeyValuePairs(searchText, search)) {
        showStatusMessage("Search criteria not in the correct format.  Please use space delimited key value pairs "
                          "(i.e cn=SAMPLE an=45 ).");
        return false;
    }
    std::map<std::string, std::string> replace;
    if (!parseKeyValuePairs(replaceText, replace)) {
        showStatusMessage("Replacement criteria not in the correct format.  Please use space delimited key value "
                          "pairs (i.e cn=SAMPLE an=45)");
        return false;
    }
    // Both texts have parsed by now, so a badly formed one leaves the existing terms as they were.
    SearchAndReplace& catalogue = SearchAndReplace::getSearchAndReplace();
    for (const auto& [key, value] : search) {
        const auto r = replace.find(key);
        if (key == "cn")
            catalogue.addParameter(std::make_unique<SearchParameterString>(key, value, true,
                                                                           r == replace.end() ? std::string() : r->second));
        else if (key == "an")
            catalogue.addParameter(std::make_unique<SearchParameterDouble>(key, std::atof(value.c_str())));
    }
    return true;
}
