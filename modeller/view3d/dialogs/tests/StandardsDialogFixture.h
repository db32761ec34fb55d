#pragma once
// Catalogues of standards tables for the table widget, dialog and prompt
// tests: tables described by discipline, category code, standard and
// components, written with the catalogue builder; the components' key
// strings are answered by the test's own lookup. Disciplines 1 "Piping" and
// 2 "Structural"; standards 7 "ANSI B16.5", 8 "ANSI B16.9" and 9 "BS 4".

#include "modeller/components/standards/tests/window/StandardsTableFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class StandardsTablesPopUp;

struct TestComponent {
    std::string rating, size, keyString;  // an empty key string: not known
};

struct TestTable {
    std::string description;
    int disciplineId;
    int typeCode;  // ComponentTypes.type
    int standardId;
    std::vector<TestComponent> components;
    int filterId = 0;  // 0: none; 1 "Weld Neck", 2 "Butt Weld"
};

class StandardsDialogTest : public StandardsTableTest {
public:
    // Key strings by "name_standard".
    static std::map<std::string, std::string> keyStrings;

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes one catalogue of the tables and teaches the lookup their key strings.
    void useTables(const std::vector<TestTable>& tables);
    // A dialog over the test's table list with every table added.
    std::unique_ptr<StandardsTablesPopUp> makeDialog();
    // The name of the i-th component written (in the order given).
    static std::string componentName(int i) { return "C" + std::to_string(500 + i); }
};
