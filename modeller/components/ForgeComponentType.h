#pragma once
// A catalogue component type: what every component of the type is made of
// (its connector and primitive definitions with their rules), its category
// code, description, size and rating texts and its discipline.

#include "ForgeDefinitions.h"
#include "ForgeRecordCache.h"
#include "ForgeRecords.h"

#include <memory>
#include <string>
#include <vector>

class ForgeDatabase;

class ForgeComponentType : public ForgeError {
public:
    // Reads the type from the catalogue; the discipline is taken from, or
    // entered into, the cache. Without a catalogue or connection nothing is
    // read and no error is set; a type without a row is empty, no error.
    ForgeComponentType(int componentTypeId, ForgeDatabase* catalogue, ForgeRecordCache<ForgeDiscipline>& disciplines);
    ~ForgeComponentType() override;
    ForgeComponentType(const ForgeComponentType&) = delete;
    ForgeComponentType& operator=(const ForgeComponentType&) = delete;

    int getComponentTypeId() const { return componentTypeId; }
    // Whether the catalogue holds a row of this type (a missing row loads as
    // an empty type without error).
    bool hasCatalogueRow() const { return rowFound; }
    int getTypeCode() const { return typeCode; }
    const std::string& getDescription() const { return description; }
    const std::string& getSizes() const { return sizes; }
    const std::string& getRatings() const { return ratings; }
    ForgeDiscipline* getDiscipline() const { return discipline; }

    // Empty the list, append the definitions in catalogue order, answer the count.
    int getConnectorDefinitions(std::vector<ForgeConnectorDefinition*>& list) const;
    int getPrimitiveDefinitions(std::vector<ForgePrimitiveDefinition*>& list) const;

    // Adds "oc", "ds", the discipline's pair and "ct" (the connector
    // triples type,identifier,subtype joined by commas, when there are
    // connectors); keys present keep their values.
    virtual void addAttributes(ForgeKeyMap& keys) const;

    // The type's name in a CAD package ("AUTOPLANT", "PCFSIMPLE"); false
    // with `name` empty when the catalogue has none.
    bool findCadEquivalent(ForgeDatabase* catalogue, const std::string& cadPackageName, std::string& name);

private:
    bool rowFound = false;
    int componentTypeId;
    int typeCode = 0;
    std::string description;
    std::string sizes;
    std::string ratings;
    ForgeDiscipline* discipline = nullptr;
    std::vector<std::unique_ptr<ForgeConnectorDefinition>> connectorDefinitions;
    std::vector<std::unique_ptr<ForgePrimitiveDefinition>> primitiveDefinitions;
};
