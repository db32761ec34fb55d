#pragma once
// One catalogue component: one item of one size and rating in one standard.
// Building it makes its connectors and primitives from its type's
// definitions, their rules evaluated against the component's basic
// dimensions; the built component gives its body (carrying a connection
// attribute per connector and its key string) and the CAD texts of its
// primitives. The component answers the rules' dimensions itself, and is
// handled by the engine like a primitive of its own.

#include "ForgeComponentType.h"
#include "ForgePrimitive.h"
#include "ForgeRecords.h"
#include "RuleEvaluator.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class BODY;
class Forge;
class ForgeConnector;
class ForgeDatabase;

class ForgeComponent : public DimensionInterface, public ForgePrimitive {
public:
    // Reads the component's row and its basic dimensions from the
    // catalogue; without a type given, the type comes from (or enters) the
    // engine's cache, as do the standard and the cell library. Without a
    // catalogue or connection nothing is read and no error is set. The
    // engine (the program's one when none is given) holds the caches and
    // the variables the component reads.
    ForgeComponent(int componentId, ForgeDatabase* catalogue, ForgeComponentType* type = nullptr,
                   Forge* owner = nullptr);
    ~ForgeComponent() override;
    ForgeComponent(const ForgeComponent&) = delete;
    ForgeComponent& operator=(const ForgeComponent&) = delete;

    // A variable dimension takes the engine's variable of its name (2
    // while that is not set).
    int getDimensionValue(const std::string& name, double& value) override;
    // "cn", "sz", "m_rt", the type's, the standard's and the cell
    // library's pairs; keys present in the map keep their values.
    virtual void getAttributes(ForgeKeyMap& keys) const;
    // One pair per basic dimension ("an" of elbows and bends as "m_an").
    virtual void getDimensionAttributes(ForgeKeyMap& keys) const;
    // The pairs key+value joined by "-" in key order, "+" and "-" in the
    // values escaped by a backslash; `hasVariables` tells whether a value
    // was "VAR". The engine's variables replace the values of their keys.
    virtual std::string getKeyString(bool& hasVariables) const;
    // Makes the connectors and (unless connectorsOnly) the primitives
    // afresh; false with the failing definition's text.
    virtual bool build(bool connectorsOnly);

    // The primitives' bodies placed and combined into one, carrying the
    // connection attributes and the key string; an empty body when only
    // connectors exist; null without either, and null with an error text
    // when the key string is longer than a body can carry. The caller
    // takes the body.
    BODY* makeBody() override;
    void getMacroText(std::string& text, int* counter, const double* transform = nullptr) const override;
    // The primitives' records in a cell: "CELL_NAME '<short name> '<name>'"
    // and "END_CELL" around them; empty for bends and without records.
    void getPrimRecord(std::string& text, const double* matrix = nullptr) const override;
    void getCodeText(std::string& text, int* blockCounter) const override;
    // Mode 1: name, description, standard, size, rating and the
    // dimensions; other modes: with the category code, then the connector
    // records and the primitives' texts.
    void getParameterText(std::string& text, int mode) const override;
    // The mean centre of the primitives that count toward it.
    void getCentre(Vector& centre) const override;

    int getComponentId() const { return componentId; }
    const std::string& getComponentName() const { return componentName; }
    const std::string& getSize() const { return size; }
    const std::string& getRating() const { return rating; }
    ForgeComponentType* getComponentType() const { return componentType; }
    ForgeStandard* getStandard() const { return standard; }
    ForgeCellLibrary* getCellLibrary() const { return cellLibrary; }
    int getPrimitiveCount() const { return static_cast<int>(primitives.size()); }
    void getPrimitives(std::vector<ForgePrimitive*>& list) const { list = primitives; }
    const std::vector<std::unique_ptr<ForgeConnector>>& getConnectors() const { return connectors; }
    const std::map<std::string, std::unique_ptr<ForgeBasicDimension>>& getDimensions() const { return dimensions; }
    // The names of the variable dimensions, in name order.
    void getVariableNames(std::vector<std::string>& names) const;
    // The first primitive's placement; false without primitives.
    bool getPlacement(Vector& position, Vector& orientation) const;
    // The values of the (last) parameter store; answers their count.
    int getParameterValues(std::map<std::string, double>& values) const;

private:
    void clearParts();
    // Makes the primitives of the type's definitions afresh.
    bool buildPrimitives();

    Forge* engine;
    int componentId = -1;
    std::string componentName;
    std::string size;
    std::string rating;
    ForgeComponentType* componentType = nullptr;
    ForgeCellLibrary* cellLibrary = nullptr;
    ForgeStandard* standard = nullptr;
    BODY* madeBody = nullptr;
    bool primitiveBodiesTaken = false;
    std::vector<std::unique_ptr<ForgeConnector>> connectors;
    // Owned; raw so that a sphere can see its siblings through the list.
    std::vector<ForgePrimitive*> primitives;
    std::map<std::string, std::unique_ptr<ForgeBasicDimension>> dimensions;
};

// The text with `escape` before every character of `set`.
std::string escapeCharacters(const std::string& text, const std::string& set, char escape);
// The last six characters of a name of seven or more, else the name.
std::string shortCellName(const std::string& name);
// Whether the key ends in "_" (its first) followed by decimal digits only.
bool hasIndexSuffix(const std::string& key);
// Moves the value of every listed key present to prefix + key.
void prefixKeys(const std::string& prefix, const std::vector<std::string>& keys, ForgeKeyMap& map);
