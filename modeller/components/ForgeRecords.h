#pragma once
// The small records a catalogue component is made of: its standard,
// discipline and cell library (name records), and its basic dimensions,
// each a number that may be marked variable. Each record adds itself to the
// component's key map, from which the component's key string is made.

#include "ForgeError.h"

#include <map>
#include <string>

class QSqlDatabase;

using ForgeKeyMap = std::map<std::string, std::string>;

// What tells the three name records apart.
struct ForgeNameTable {
    const char* select;   // the name of the row with a bound identifier
    const char* key;      // key-map key
    const char* context;  // put before the error text
};

class ForgeNameRecord : public ForgeError {
public:
    std::string getMessage() const override { return table.context + errorText; }
    // Adds key -> name when the name is not empty; an existing key stays.
    virtual void addToKeyMap(ForgeKeyMap& keys) const;
    const std::string& getName() const { return name; }

protected:
    // Reads the name of the row with that identifier. A failed query leaves
    // the status text and the flag; a missing row leaves the name empty.
    ForgeNameRecord(const ForgeNameTable& table, int identifier, const QSqlDatabase& connection);

    const ForgeNameTable& table;
    std::string name;
};

class ForgeStandard : public ForgeNameRecord {
public:
    ForgeStandard(int identifier, const QSqlDatabase& connection);
    int getId() const { return identifier; }

private:
    int identifier;
};

class ForgeDiscipline : public ForgeNameRecord {
public:
    ForgeDiscipline(int identifier, const QSqlDatabase& connection);
};

class ForgeCellLibrary : public ForgeNameRecord {
public:
    ForgeCellLibrary(int identifier, const QSqlDatabase& connection);
    int getId() const { return identifier; }

private:
    int identifier;
};

// A number that may be marked variable: its value is then the user's to
// supply, and texts show "VAR".
class ForgeVariable {
public:
    ForgeVariable() = default;
    ForgeVariable(double value, bool variable) : value(value), variable(variable) {}
    virtual ~ForgeVariable() = default;

    // "VAR" when marked, else the value with 8 decimals.
    virtual std::string getText() const;
    virtual bool isExposed() const { return false; }
    bool isVariable() const { return variable; }
    double getValue() const { return value; }
    void setValue(double number) { value = number; }

protected:
    double value = 0.0;
    bool variable = false;
};

// One named dimension of a component, read from the catalogue or made in
// memory.
class ForgeBasicDimension : public ForgeError, public ForgeVariable {
public:
    // A dimension made in memory: identifier -1, no texts.
    ForgeBasicDimension(const std::string& name, double value, bool variable);
    // The catalogue row with that identifier; its stored value decoded.
    ForgeBasicDimension(int identifier, const QSqlDatabase& connection);
    // A row already read: its name and stored value, decoded.
    ForgeBasicDimension(int identifier, const std::string& name, const std::string& storedText);

    std::string getMessage() const override { return " Extracting BasicDimension : " + errorText; }
    // Adds name -> "VAR" for a variable dimension, else the number with six
    // decimals; an existing key stays.
    virtual void addToKeyMap(ForgeKeyMap& keys) const;

    const std::string& getName() const { return name; }
    int getId() const { return identifier; }
    // The value as read (deciphered) or "VAR", and the text as stored.
    const std::string& getValueText() const { return valueText; }
    const std::string& getStoredText() const { return storedText; }

private:
    void decodeStoredText();

    int identifier;
    std::string name;
    std::string valueText;
    std::string storedText;
};

// The label of a dimension in the variable prompt ("an" is "angle"); empty
// for a dimension the user is never asked for.
std::string dimensionLabel(const std::string& name);
