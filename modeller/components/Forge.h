#pragma once
// The component engine: the program's one source of catalogue components.
// It opens every catalogue file of the standards folder once, keeps the
// connections and the records it has read until the program ends, and
// answers every catalogue question of the other modules. Everything runs on
// the GUI thread; nothing is locked.

#include "ForgeComponentType.h"
#include "ForgeConnectionManager.h"
#include "ForgeError.h"
#include "ForgeRecordCache.h"
#include "ForgeRecords.h"

#include <map>
#include <memory>
#include <set>
#include <string>

class BODY;
class ForgeComponent;
class ForgeDatabase;

class Forge : public ForgeError {
public:
    Forge();
    ~Forge() override;
    Forge(const Forge&) = delete;
    Forge& operator=(const Forge&) = delete;

    // The error text while the error flag is set, else empty.
    std::string getMessage() const override;
    // Empties the text and clears the flag.
    void clearMessage() override;

    // Opens the catalogue files of the standards folder in their listing
    // order, each checked before it is kept; does nothing once connected.
    void connectCatalogues();
    // The open catalogue with that running id, or null (connects first).
    ForgeDatabase* findCatalogueById(int id);
    // Null until the catalogues are connected.
    ForgeConnectionManager* connectionManager() { return manager.get(); }

    // The catalogue whose component query last answered a row.
    ForgeDatabase* lastAnsweringCatalogue = nullptr;
    // Catalogue category code to the names of the standards that have it.
    std::map<int, std::set<std::string>> standardsByCategory;

    // The component of that name in that standard, read from the first
    // catalogue in consultation order that holds it and kept in the
    // component cache; false when none holds it or it fails to read.
    bool getComponent(const std::string& name, const std::string& standard, ForgeComponent*& component);
    // Builds the component and makes its body. False with the error text
    // when the component is not found, fails to build, or gives no body.
    bool buildComponentBody(const std::string& name, const std::string& standard, BODY*& body);
    // Built components by "name_standard".
    std::map<std::string, std::unique_ptr<ForgeComponent>> componentCache;

    // The key string of a component by "name_standard".
    std::map<std::string, std::string> componentKeyStrings;
    // Name records read from the catalogues; components take theirs from here.
    ForgeRecordCache<ForgeStandard> standardCache;
    ForgeRecordCache<ForgeDiscipline> disciplineCache;
    ForgeRecordCache<ForgeCellLibrary> cellLibraryCache;
    ForgeRecordCache<ForgeComponentType> componentTypeCache;

    // The variable map: the values of the variable dimensions of the one
    // component being built or exported, by dimension name. Its caller fills
    // it just before and empties it right after; it is not for nested use.
    // Adds the pair; a name already present keeps its value.
    void setVariable(const std::string& name, const std::string& value);
    bool getVariable(const std::string& name, std::string& value) const;
    // Replaces the value of a name present; false (and nothing added) otherwise.
    bool changeVariable(const std::string& name, const std::string& value);
    void clearVariables() { variables.clear(); }
    bool hasVariables() const { return !variables.empty(); }
    const std::map<std::string, std::string>& getVariables() const { return variables; }
    // Writes the map to standard output.
    void printVariables() const;
    // Asks the user for a dimension's value (the number prompt, 0 to 1000000
    // metres). True when answered or when the dimension has no label (nothing
    // is asked then); false when the user cancels.
    bool promptVariable(const std::string& name, double& value);
    // Asks for every variable whose value is "VAR", in name order, until the
    // answer is not below 0.0000001; false as soon as the user cancels. A
    // variable without a label cannot be asked and keeps "VAR".
    bool promptVariables();

private:
    std::map<std::string, std::string> variables;
    std::unique_ptr<ForgeConnectionManager> manager;
};

// The engine, created and connected on first use; later calls answer the same one.
Forge* getForge();

// The folder that holds the catalogue files, ending in a backslash: the
// folder "standards" beside the program's own folder (the program's absolute
// folder, never its command line or the working directory); when there is no
// such folder, the options' last directory of the "Standard" files unchanged.
std::string standardsFolder();

// The warning boxes of the connection step (no parent, an OK button). They
// are shown during start-up; tests and hosts without a screen replace them.
using CatalogueWarningEntry = void (*)(const std::string& caption, const std::string& text);
CatalogueWarningEntry setCatalogueWarningEntry(CatalogueWarningEntry entry);
