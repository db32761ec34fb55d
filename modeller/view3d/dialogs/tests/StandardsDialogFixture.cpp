/*
 * Builds catalogues from short table descriptions and holds the process-wide state that the
 * standards dialog tests share. useTables writes the catalogue and fills keyStrings, from which
 * dialogKeyString answers the component lookup while a test runs. makeDialog works over the
 * resulting index, so useTables comes first. SetUp replaces the lookup and resets the dialog's
 * flags, and TearDown puts the hooks back.
 */
#include "StandardsDialogFixture.h"

#include "StandardsPromptBox.h"
#include "StandardsTablesPopUp.h"

#include "modeller/pipework/ComponentPatching.h"

#include "modeller/shell/MessageBoxWidget.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"

std::map<std::string, std::string> StandardsDialogTest::keyStrings;

namespace {

// Looks up entries such as "C500_ANSI B16.5". An unknown component answers false and leaves
// keyString untouched.
bool dialogKeyString(const std::string& name, const std::string& standard, std::string& keyString)
{
    const auto found = StandardsDialogTest::keyStrings.find(name + "_" + standard);
    if (found == StandardsDialogTest::keyStrings.end())
        return false;
    keyString = found->second;
    return true;
}

ComponentKeyStringLookup previousLookup = nullptr;

}  // namespace

void StandardsDialogTest::SetUp()
{
    StandardsTableTest::SetUp();
    keyStrings.clear();
    previousLookup = setComponentKeyStringLookup(&dialogKeyString);
    tablesRefreshing = false;
    noCompatibleComponents = false;
    standardsFilterOnShow = true;
    lastClickedTable().clear();
    installStandardsPatchPrompt();
}

void StandardsDialogTest::TearDown()
{
    standardsPatchPrompt() = StandardsPatchPrompt{};
    // The dialog goes before the index it lists is withdrawn.
    destroyStandardsTablesPromptBox();
    useStandardsTableIndex(nullptr);
    setActiveThreeDrawWindow(nullptr);
    modalFilterHooks() = ModalFilterHooks{};
    setComponentKeyStringLookup(previousLookup);
    StandardsTableTest::TearDown();
}

void StandardsDialogTest::useTables(const std::vector<TestTable>& tables)
{
    CatalogueFixture c = CatalogueFixture::standardsCatalogue();
    c.standards = {{7, "ANSI B16.5"}, {8, "ANSI B16.9"}, {9, "BS 4"}};
    c.disciplines = {{1, "Piping"}, {2, "Structural"}};
    c.componentTypes.clear();
    c.components.clear();
    const std::string standardNames[] = {"ANSI B16.5", "ANSI B16.9", "BS 4"};
    int typeId = 10;
    // Counts on across tables: after a table of two components, the next one starts at C502.
    int component = 0;
    for (const TestTable& table : tables) {
        c.componentTypes.push_back({typeId, table.description, table.disciplineId, table.typeCode, "", "",
                                    table.filterId});
        for (const TestComponent& each : table.components) {
            const std::string name = componentName(component);
            c.components.push_back({500 + component, name, 3, each.rating, each.size, typeId, table.standardId});
            // Standard ids must be 7, 8 or 9, as id minus 7 picks the name: 8 gives "ANSI B16.9".
            if (!each.keyString.empty())
                keyStrings[name + "_" + standardNames[table.standardId - 7]] = each.keyString;
            ++component;
        }
        ++typeId;
    }
    useCatalogues({c});
}

std::unique_ptr<StandardsTablesPopUp> StandardsDialogTest::makeDialog()
{
    auto dialog = std::make_unique<StandardsTablesPopUp>(nullptr, nullptr, false, index.get());
    dialog->addTraversedTables();
    return dialog;
}
