#include "Forge.h"

#include "CatalogueCheck.h"
#include "CatalogueSchema.h"
#include "ForgeComponent.h"
#include "ForgeSql.h"

#include "core/NativePath.h"
#include "core/Seam.h"
#include "core/PathFunctions.h"
#include "core/TextFunctions.h"
#include "modeller/components/standards/StandardsTableData.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "scanexchange/ProcessingHooks.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

Seam<CatalogueWarningEntry> warningEntry{"setCatalogueWarningEntry"};

void warn(const std::string& caption, const std::string& text)
{
    if (warningEntry)
        warningEntry(caption, text);
}

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
}

// The entries of the folder that the name filter "*.sq" takes, whatever
// they are, sorted by name ignoring case.
std::vector<std::string> catalogueEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    for (const std::string& name : folderEntries(folder)) {
        if (name.size() > 3 && endsWithIgnoreCase(name, ".sq"))
            names.push_back(name);
    }
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (lessIgnoringCase(a, b)) return true;
        if (lessIgnoringCase(b, a)) return false;
        return a < b;
    });
    return names;
}

// The standards tables read their cells' key strings from the program's engine.
bool programKeyString(const std::string& name, const std::string& standard, std::string& keyString)
{
    return getForge()->getComponentKeyString(name, standard, keyString);
}

// The program's engine is never destroyed: its catalogue connections are
// entries of Qt's connection registry, which is gone by the time this
// function's statics would be destroyed at exit, and closing them then
// would end the program with a crash.
Forge*& engineInstance()
{
    static Forge* engine = nullptr;
    return engine;
}

}  // namespace

CatalogueWarningEntry setCatalogueWarningEntry(CatalogueWarningEntry entry)
{
    return warningEntry.set(entry);
}

Forge::Forge() = default;

Forge::~Forge() = default;

std::string Forge::getMessage() const
{
    return errorFlag ? errorText : std::string();
}

void Forge::clearMessage()
{
    errorText.clear();
    errorFlag = false;
}

void Forge::connectCatalogues()
{
    if (manager)
        return;
    manager = std::make_unique<ForgeConnectionManager>();
    const std::string folder = toBackslashes(standardsFolder());
    const std::vector<std::string> entries = catalogueEntries(folder);
    if (entries.empty()) {
        // Without a folder of its own in the options the engine looked
        // beside the program: that is the folder the user must be told of.
        warn("Warning", "No databases found in: \n" + nativePath(folder.empty() ? programStandardsFolder() : folder));
        return;
    }
    for (const std::string& entry : entries) {
        std::string path = folder;
        if (!path.empty() && path.back() != '\\')
            path += '\\';
        path += entry;
        if (!manager->addDatabase(path, path)) {
            warn("Database connection error", manager->getLastError());
            continue;
        }
        // A catalogue that is not fit for use is dropped without a message;
        // its running id stays taken.
        ForgeDatabase* added = manager->findDatabase(path);
        if (!checkCatalogue(*added, this)) {
            manager->setLastError(added->getError());
            manager->removeDatabase(added);
        }
    }
}

ForgeDatabase* Forge::findCatalogueById(int id)
{
    connectCatalogues();
    return manager->findDatabaseById(id);
}

bool Forge::getComponent(const std::string& name, const std::string& standard, ForgeComponent*& component)
{
    component = nullptr;
    const std::string key = name + "_" + standard;
    if (const auto cached = componentCache.find(key); cached != componentCache.end()) {
        component = cached->second.get();
        return true;
    }
    if (!manager)
        return false;
    lastAnsweringCatalogue = nullptr;
    ForgeConnectionManager::Walk walk;
    for (ForgeDatabase* catalogue = manager->firstDatabase(walk); catalogue; catalogue = manager->nextDatabase(walk)) {
        QSqlDatabase* connection = catalogue->getDatabase();
        if (connection == nullptr)
            continue;
        int componentId = -1;
        switch (catalogue->findComponent(name, standard, componentId)) {
        case ForgeDatabase::Lookup::NotFound: continue;
        case ForgeDatabase::Lookup::Found: break;
        case ForgeDatabase::Lookup::Unavailable: {
            QSqlQuery query = makeQuery(catalogue_sql::componentByName, *connection,
                                        {QString::fromStdString(name), QString::fromStdString(standard)});
            if (!query.isActive()) {
                errorText = forgeQueryErrorText(query);
                return false;
            }
            if (!query.next())
                continue;
            componentId = query.value(0).isNull() ? -1 : query.value(0).toInt();
            break;
        }
        }
        lastAnsweringCatalogue = catalogue;
        if (componentId == -1)
            continue;
        auto loaded = std::make_unique<ForgeComponent>(componentId, catalogue, nullptr, this);
        if (loaded->hasError()) {
            setError(loaded->getMessage());
            return false;
        }
        component = loaded.get();
        componentCache[key] = std::move(loaded);
        return true;
    }
    return false;
}

bool Forge::buildComponentBody(const std::string& name, const std::string& standard, BODY*& body)
{
    body = nullptr;
    clearMessage();
    ForgeComponent* component = nullptr;
    if (!getComponent(name, standard, component)) {
        setError(errorText.empty() ? name + " not found in database!" : name + " " + errorText);
        return false;
    }
    if (!component->build(false)) {
        setError(component->getMessage());
        return false;
    }
    body = component->makeBody();
    // A component that gives no body (nothing to make, or a key string
    // too long for one) is a failure the caller must see.
    if (body == nullptr) {
        setError(component->hasError() ? component->getMessage() : name + " gives no body!");
        return false;
    }
    return true;
}

Forge* getForge()
{
    Forge*& engine = engineInstance();
    if (!engine) {
        engine = new Forge();
        engine->connectCatalogues();
        setComponentKeyStringLookup(&programKeyString);
    }
    return engine;
}

std::string programStandardsFolder()
{
    // The program's own absolute folder; its parent holds "standards".
    // The working directory is never consulted: a program started from
    // elsewhere would read another installation's catalogues.
    const std::string folder = parentDirectory(toBackslashes(programDirectory()));
    return folder.empty() ? folder : folder + "standards\\";
}

std::string standardsFolder()
{
    const std::string folder = programStandardsFolder();
    if (!folder.empty() && isFolder(folder))
        return folder;
    std::string directory;
    std::vector<std::string> extensions;
    if (GlobalVariables* options = currentOptions())
        options->getFileTypeSettings("Standard", directory, extensions);
    return directory;
}
