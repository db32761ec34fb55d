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
#include <QVariant>

#include <memory>
#include <set>
#include <string>
#include <vector>

class BODY;
class ForgeComponent;
class Global3DEntity;
struct Vector;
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
    // Whether a catalogue holds a component of that name in that standard;
    // builds nothing and leaves the error text alone.
    bool componentExists(const std::string& name, const std::string& standard);
    // The component's key string, from the key-string cache when the
    // component has no variable dimensions. False with "not found in
    // database!" when no catalogue holds it, and with an error text when
    // the key string is longer than a body's key string can carry.
    bool getComponentKeyString(const std::string& name, const std::string& standard, std::string& text);
    // The CAD macro text of the built component; `blockCount` counts its
    // blocks from 0.
    bool getComponentMacroText(const std::string& name, const std::string& standard, std::string& text,
                               int& blockCount, const double* transform = nullptr);
    // The built component's placement (its first primitive's).
    bool getComponentPlacement(const std::string& name, const std::string& standard, Vector& position,
                               Vector& orientation);
    // The names of the component's variable dimensions; empty when not found.
    std::vector<std::string> getVariableNames(const std::string& name, const std::string& standard);
    // Fills the variable map with the component's variables, each from the
    // object's key string ("m_an" read as "an"), or "0" without object.
    // Answers the number of variables; 0 as soon as the object lacks one
    // (the variables set so far stay) or when the component is not found.
    int setVariablesFromEntity(const std::string& name, const std::string& standard, Global3DEntity* object);
    // The component's "param,ATTRIB_" parameters in millimetres, one line
    // per base name: "W 100.00000000 0 300.00000000 " for W_1 and W_3, or
    // the single value of an unnumbered name. Appended to `lines`; always 0.
    int getParameterLines(const std::string& name, const std::string& standard, std::vector<std::string>& lines);
    // The sizes of a category code in a standard, "Unspecified" last.
    std::vector<std::string> getSizes(const std::string& standard, int category);
    // The piping ratings of a standard, "Unspecified" last.
    std::vector<std::string> getPipeRatings(const std::string& standard);
    // Fills the standards by category once; false when a catalogue cannot
    // be read (what was added stays).
    bool buildStandardsByCategory();
    // Appends the standard names of a category in name order; answers the
    // list's size.
    int getStandardNames(int category, std::vector<std::string>& names) const;
    // The distinct values of a named dimension of a category in a standard,
    // of components whose size contains `sizeFilter` (any size when empty).
    // A name without "m_" that has no value is asked again as "m_" + name.
    std::set<std::string> getDistinctDimensionValues(const std::string& standard, int category,
                                                     const std::string& dimension, const std::string& sizeFilter);
    std::set<std::string> getDimensionValues(int category, const std::string& dimension, const std::string& standard);
    // Raises height and width to the largest "h" and "w" dimensions of a
    // standard and category; false without catalogues or on a failed query.
    bool getMaxHeightWidth(double& height, double& width, const std::string& standard, int category);

    // ---- The AutoPlant export's texts.
    // The record of a catalogue component: "2100 " and its AutoPlant type,
    // the group attribute lines, "2063 " and the tag when given, then the
    // component's connection-point codes. False with the error text when
    // the component is not found, does not build or has no AutoPlant type.
    bool getComponentAutoPlantText(const std::string& name, const std::string& standard, const char* tag,
                                   std::string& text);
    // The component type's ISOGEN PCF type name, from the first catalogue.
    bool getComponentPcfText(const std::string& name, const std::string& standard, std::string& typeName);
    // The gasket and bolt records of a flanged joint between the faces at
    // a and b (export units), connections aNumber and bNumber.
    bool writeGasketText(std::string& text, const Vector& a, int aNumber, const Vector& b, int bNumber,
                         const std::string& size);
    // The weld records of a welded joint: slip-on when the name holds "SO"
    // (two welds, p1 and p2), socket weld when it holds "SW", else butt weld.
    bool writeWeldText(const std::string& name, std::string& text, const Vector& p1, const Vector& p2, int number);
    // The record of a plain pipe of that radius.
    bool writePipeText(double radius, std::string& text);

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
    // Collects one catalogue walk of a dimension-value query into `values`.
    bool collectDimensionValues(const char* sql, const QVariantList& bound, std::set<std::string>& values);

    std::map<std::string, std::string> variables;
    // The standard and category last asked of getMaxHeightWidth and their maxima.
    std::string maxSizeStandard;
    int maxSizeCategory = 0;
    bool maxSizeCached = false;
    double maxHeight = 0.0;
    double maxWidth = 0.0;
    std::unique_ptr<ForgeConnectionManager> manager;
};

// The engine, created and connected on first use; later calls answer the same one.
Forge* getForge();

// Retries a name without its last "/" suffix, up to two suffixes; answers
// whether a component exists under the resolved name. False without engine.
bool resolveComponentName(const std::string& name, const std::string& standard, std::string& resolved);
// The same over the given engine (null: false).
bool resolveComponentName(Forge* engine, const std::string& name, const std::string& standard, std::string& resolved);
// Asks the user for the "VAR" values of a key string and replaces it by the
// component's key string with the answers; false only when the user cancels.
bool resolveVariableKeyString(std::string& keyString);
// The same over the given engine (null: true, the key string unchanged).
bool resolveVariableKeyString(Forge* engine, std::string& keyString);
// Forge::getStandardNames of the program's engine; 0 without one.
int forgeStandardNames(int category, std::vector<std::string>& names);

// The folder that holds the catalogue files, ending in a backslash: the
// folder "standards" beside the program's own folder (the program's absolute
// folder, never its command line or the working directory); when there is no
// such folder, the options' last directory of the "Standard" files unchanged.
std::string standardsFolder();
// The "standards" folder beside the program's folder, whether or not it
// exists; empty when the program's folder is not known.
std::string programStandardsFolder();

// The warnings of the connection step; the program shows them in boxes (no
// parent, an OK button) during start-up, before its other seams are filled.
// Nothing is shown while the entry is empty.
using CatalogueWarningEntry = void (*)(const std::string& caption, const std::string& text);
CatalogueWarningEntry setCatalogueWarningEntry(CatalogueWarningEntry entry);
