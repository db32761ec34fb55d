// Reads arbitrary bytes as a catalogue file through the component engine
// (catalogue_file_case.h).

#include "catalogue_file_case.h"

#include "modeller/components/standards/StandardsTableIndex.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProgressMeter.h"

// ---- The standards tables of the catalogue: each table read, every cell's
// key string parsed, and rows and columns matched against fitted sizes and
// component constraints. Messages and progress displays are swallowed.
namespace standards_tables_block {

// The count includes tables whose extraction fails. From the 65th on, a table is still fetched
// from the index but no longer extracted or matched.
constexpr int tableLimit = 64;

inline int noMessage(const char*, int) { return 1; }

inline void matchTables()
{
    // Each setter hands back the entry it replaces, kept so the end of the function can put it
    // back for the next input.
    const MessageBoxEntry previousMessages = setMessageBoxEntry(&noMessage);
    const ComponentKeyStringLookup previousLookup = setComponentKeyStringLookup(nullptr);
    ProgressMeter* const previousBatch = batchProgressMeter;
    ProgressMeter silent("", 0, false);
    batchProgressMeter = &silent;
    {
        // The inner block destroys the engine and its index while the silent meter and the muted
        // messages are still in place.
        Forge engine;
        engine.connectCatalogues();
        StandardsTableIndex index(&engine);
        int tables = 0;
        while (std::unique_ptr<StandardsTableData> table = index.nextStandardsTableData()) {
            if (++tables > tableLimit || table->extractData() != 0)
                continue;
            table->parseAllKeyStrings();
            const int rows = static_cast<int>(table->getRows().size());
            const int columns = static_cast<int>(table->columnCount());
            // Both loops stop at rowLimit, so a table of 1500 rows has only rows 0 to 999 matched.
            for (int r = 0; r < rows && r < catalogue_file_case::rowLimit; ++r) {
                for (const auto& sizes : {std::pair{6.0, 4.0}, {2.0, -1.0}, {1.5, 0.0}})
                    table->rowMatchesSizes(sizes, r, columns);
                std::string text;
                bool usedPrefix = false;
                // Column 0 is asked for even when the table has no columns.
                table->getParameterText(r, 0, "da", text, usedPrefix);
            }
            for (int c = 0; c < columns && c < catalogue_file_case::rowLimit; ++c)
                table->columnMatchesConstraints({{"m_an", "90.000000"}, {"not_m_ty", "SR"}}, c);
            table->enableAllColumns();
            int row = 0;
            table->getClosestPipeRow(row, 0.1f);
            table->getClosestSphereRow(row, 0.1f);
            table->getClosestSectionRow(table->getCategory(), 0, row, 0.2, 0.1);
            table->getClosestSectionRow(table->getCategory(), 0, row, 0.2, -1);
            // If the searches leave row at 0, this asks for the first cell even of an empty table.
            table->getCellKeyString(row, 0);
        }
    }
    // The global must let go of silent before that local meter goes out of scope.
    batchProgressMeter = previousBatch;
    setComponentKeyStringLookup(previousLookup);
    setMessageBoxEntry(previousMessages);
}

}  // namespace standards_tables_block

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initialiser runs once per process, so later inputs share the application, folder
    // and key.
    static const bool ready = [] {
        catalogue_file_case::setUp();
        return true;
    }();
    (void)ready;
    catalogue_file_case::readCatalogue(data, size);
    // Connects afresh to the file readCatalogue has just written, so it must come second; it runs
    // even when that call returned 0.
    standards_tables_block::matchTables();
    return 0;
}
