#pragma once
// One catalogue file from arbitrary bytes, shared by the fuzz target and the
// test that reads its kept inputs back. The bytes become the only ".sq" file
// of a standards folder; a fresh engine connects and checks it, and when it
// is kept every standard, discipline, cell library and basic dimension is
// read, and every rule formula is deciphered and evaluated over the
// dimensions read; then every component is built into a body and every
// standards table of the catalogue is extracted and its cells' key strings
// parsed. Every input must end in a count: no crash, hang or leak.

#include "core/StringCipher.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/components/ForgeComponent.h"
#include "modeller/components/standards/StandardsTableData.h"
#include "modeller/components/standards/StandardsTableIndex.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProgressMeter.h"
#include "modeller/components/CatalogueValue.h"
#include "modeller/components/Forge.h"
#include "modeller/components/ForgeRecords.h"
#include "modeller/components/ForgeSql.h"
#include "modeller/components/RuleEvaluator.h"
#include "scanexchange/ProcessingHooks.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace catalogue_file_case {

// Rows read per table at most, so a huge stored table cannot make one input slow.
constexpr int rowLimit = 1000;

// The key the kept inputs were enciphered with; a key of this case only.
constexpr CipherKey caseKey = {0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22, 0xd8, 0x6b, 0x10, 0xf3, 0x8c,
                               0x47, 0xa9, 0x35, 0xee, 0x02, 0x7d, 0x64, 0xb1, 0x19, 0xca, 0x58,
                               0x0f, 0x93, 0x26, 0xe7, 0x4b, 0xd0, 0x81, 0x3c, 0x75, 0xaf};

inline QTemporaryDir& caseFolder()
{
    static QTemporaryDir folder;
    return folder;
}

inline void ignoreWarning(const std::string&, const std::string&) {}
inline int answerMessage(const char*, int) { return 1; }

// The engine of the input being read; the standards tables take their
// cells' key strings from it.
inline Forge*& caseEngine()
{
    static Forge* engine = nullptr;
    return engine;
}

inline bool caseKeyString(const std::string& name, const std::string& standard, std::string& keyString)
{
    return caseEngine() != nullptr && caseEngine()->getComponentKeyString(name, standard, keyString);
}

// A program folder "bin" beside the standards folder, the case key and no
// warning boxes.
inline void setUp()
{
    static int argc = 1;
    static char name[] = "catalogue_file";
    static char* argv[] = {name, nullptr};
    // The standards tables' scan shows a progress box: a widget application,
    // without a screen.
    if (QCoreApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    QDir root(caseFolder().path());
    root.mkpath("bin");
    root.mkpath("standards");
    setProgramDirectory(root.filePath("bin").toStdString() + "/");
    setCatalogueWarningEntry(&ignoreWarning);
    setMessageBoxEntry(&answerMessage);
    api_start_modeller(0);
    setComponentKeyStringLookup(&caseKeyString);
    unsetenv(cipherKeyFileVariable);
    clearCipherKeys();
    selectCipherKeyTable(0);
    setCipherKey(caseKey);
}

// The dimensions read, offered to the rules.
class ReadDimensions : public DimensionInterface {
public:
    int getDimensionValue(const std::string& name, double& value) override
    {
        const auto found = values.find(name);
        if (found == values.end()) return 1;
        if (found->second.second) return 2;
        value = found->second.first;
        return 0;
    }
    std::map<std::string, std::pair<double, bool>> values;
};

inline std::vector<int> identifiers(const char* sql, const QSqlDatabase& connection)
{
    std::vector<int> ids;
    QSqlQuery query = makeQuery(sql, connection);
    while (query.isActive() && query.next() && static_cast<int>(ids.size()) < rowLimit)
        ids.push_back(query.value(0).toInt());
    return ids;
}

// 0 when the file is not kept, else 1 + the records, rules, bodies and
// tables read.
inline int readCatalogue(const std::uint8_t* data, std::size_t size)
{
    const std::string file = caseFolder().filePath("standards/catalogue.sq").toStdString();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Forge forge;
    forge.connectCatalogues();
    ForgeDatabase* catalogue = forge.findCatalogueById(1);
    if (catalogue == nullptr || catalogue->getDatabase() == nullptr)
        return 0;
    const QSqlDatabase& connection = *catalogue->getDatabase();
    int read = 1;
    for (int id : identifiers("SELECT standardId FROM Standards", connection))
        read += ForgeStandard(id, connection).getName().empty() ? 0 : 1;
    for (int id : identifiers("SELECT disciplineId FROM Disciplines", connection))
        read += ForgeDiscipline(id, connection).getName().empty() ? 0 : 1;
    for (int id : identifiers("SELECT cellLibraryId FROM CellLibraries", connection))
        read += ForgeCellLibrary(id, connection).getName().empty() ? 0 : 1;
    ReadDimensions dimensions;
    for (int id : identifiers("SELECT dimensionId FROM BasicDimensions", connection)) {
        ForgeBasicDimension dimension(id, connection);
        ForgeKeyMap keys;
        dimension.addToKeyMap(keys);
        dimensions.values.emplace(dimension.getName(), std::make_pair(dimension.getValue(), dimension.isVariable()));
        ++read;
    }
    QSqlQuery rules = makeQuery("SELECT formula FROM Rules", connection);
    for (int n = 0; rules.isActive() && rules.next() && n < rowLimit; ++n) {
        std::string formula;
        if (!decodeStoredValue(queryValueText(rules.value(0)), formula))
            continue;
        double value = 0.0;
        if (ruleEvaluator.evaluate(formula, &dimensions, value) == 0)
            ++read;
    }
    rules.finish();
    // Every component built and made into a body.
    for (int id : identifiers("SELECT componentId FROM Components", connection)) {
        ForgeComponent component(id, catalogue, nullptr, &forge);
        if (component.hasError() || !component.build(false))
            continue;
        if (BODY* body = component.makeBody()) {
            api_del_entity(body);
            ++read;
        }
    }
    // Every standards table extracted, its key strings parsed.
    caseEngine() = &forge;
    StandardsTableIndex tables(&forge);
    for (int n = 0; n < rowLimit; ++n) {
        std::unique_ptr<StandardsTableData> table = tables.nextStandardsTableData();
        if (!table)
            break;
        if (table->extractData() == 0) {
            table->parseAllKeyStrings();
            ++read;
        }
    }
    caseEngine() = nullptr;
    // The scan leaves its progress box to the tables dialog; there is none.
    while (killProgressMeter()) {
    }
    return read;
}

}  // namespace catalogue_file_case
