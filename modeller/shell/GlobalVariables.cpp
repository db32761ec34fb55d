#include "GlobalVariables.h"

#include "CredentialStore.h"
#include "OptionDefaults.h"
#include "RunLog.h"

#include <core/NativePath.h>

#include <cstdlib>
#include <cstring>

namespace {

bool homeSet = false;
std::string programPath;
void (*searchCacheReset)() = nullptr;

constexpr const char* misc = "Miscellaneous";

struct KnownKind {
    const char* name;
    OptionRow directoryRow;
    OptionRow extensionRow;
};
constexpr std::array<KnownKind, 10> knownKinds = {{
    {"Scan", row_DefaultScanDir, row_DefaultScanExt},
    {"ASCII", row_DefaultAscDir, row_DefaultAscExt},
    {"Model", row_DefaultModDir, row_DefaultModExt},
    {"Survey", row_DefaultSurveyDir, row_DefaultSurveyExt},
    {"Standard", row_DefaultStandardDir, row_DefaultStandardExt},
    {"Picture", row_DefaultPictureDir, row_DefaultPictureExt},
    {"Plan", row_DefaultDxfDir, row_DefaultDxfExt},
    {"IGRIP", row_DefaultIgripDir, row_DefaultIgripExt},
    {"STL", row_DefaultStlDir, row_DefaultStlExt},
    {"VRML", row_DefaultVrmlDir, row_DefaultVrmlExt},
}};

const KnownKind* knownKind(const std::string& name)
{
    for (const KnownKind& kind : knownKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

struct MaskKind {
    int kind;
    const char* name;
    int created;
    int displayed;
};
constexpr std::array<MaskKind, 9> maskKinds = {{
    {2, "DrawMask", 1, 1},
    {3, "DeletionMask", 1, 1},
    {4, "MixedPixelMask", 1, 0},
    {5, "ThinPointsMask", 1, 1},
    {6, "CombinedOredMask", 1, 1},
    {7, "ClipMask", 1, 0},
    {8, "VolumeClipMask", 1, 1},
    {9, "PartialMask", 1, 1},
    {10, "LoadSectorMask", 1, 1},
}};
constexpr int partialMaskKind = 9;

std::string joined(const std::vector<std::string>& list)
{
    std::string text;
    for (const std::string& part : list)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

int truncated(double value)
{
    if (!(value > -2147483648.0))
        return value != value ? 0 : INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int>(value);
}

}  // namespace

void setProgramPath(const std::string& path) { programPath = path; }
bool homeIsSet() { return homeSet; }
void setHomeIsSet(bool set) { homeSet = set; }
void setSearchCacheReset(void (*reset)()) { searchCacheReset = reset; }

void getHomeDirectory(std::string& dir)
{
    const char* home = std::getenv("HOME");
    if (home && *home) {
        homeSet = true;
        dir = home;
        if (dir.back() != '/')
            dir += '/';
        return;
    }
    homeSet = false;
    // The parent of the program's directory, then "home".
    std::string program = programPath;
    std::size_t slash = program.find_last_of('/');
    program = slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1);
    dir = program + "../home/";
}

void copyOptionsDirectory(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    std::string dir;
    getHomeDirectory(dir);
    std::strncpy(buffer, dir.c_str(), size - 1);
    buffer[size - 1] = '\0';
}

// One option member: its key, group, row of the defaults table and kind.
struct GlobalVariables::OptionRef {
    enum Kind {
        Int,
        Unsigned,
        Real,
        Float,
        Flag,
        Text
    };
    const char* key;
    const char* group;
    const OptionDefault* row;
    Kind kind;
    void* member;
};

std::vector<GlobalVariables::OptionRef> GlobalVariables::optionRefs()
{
    using R = OptionRef;
    auto row = [](const char* key) { return findOptionDefault(key); };
    std::vector<R> refs = {
        {"defaultIntensityClippingLow", misc, row("DefaultIntLow"), R::Int, &defaultIntensityClippingLow},
        {"defaultIntensityClippingHigh", misc, row("DefaultIntHi"), R::Int, &defaultIntensityClippingHigh},
        {"defaultRangeClippingNear", misc, row("DefaultRangeLow"), R::Int, &defaultRangeClippingNear},
        {"defaultRangeClippingFar", misc, row("DefaultRangeHi"), R::Int, &defaultRangeClippingFar},
        {"defaultClippingPlanesNear", misc, row("DefaultClippingNear"), R::Real, &defaultClippingPlanesNear},
        {"defaultClippingPlanesFar", misc, row("DefaultClippingFar"), R::Real, &defaultClippingPlanesFar},
        {"defaultFlyingSensitivity", misc, row("DefaultFlyingSensitivity"), R::Real, &defaultFlyingSensitivity},
        {"defaultDebugLevel", "History", row("DefaultDebugLevel"), R::Unsigned, &defaultDebugLevel},
        {"defaultHistorySize", "History", row("DefaultHistorySize"), R::Int, &defaultHistorySize},
        {"defaultBackupSize", "History", row("DefaultBackupSize"), R::Int, &defaultBackupSize},
        {"defaultIOUnits", misc, row("DefaultIOUnits"), R::Int, &defaultIOUnits},
    };
    auto same = [&](const char* key, R::Kind kind, void* member) { refs.push_back({key, misc, row(key), kind, member}); };
    same("DefaultTargetType", R::Int, &DefaultTargetType);
    same("ObjectInfoInWorldCoords", R::Int, &ObjectInfoInWorldCoords);
    same("UsefulRange", R::Real, &UsefulRange);
    same("DecimalPlaces", R::Int, &DecimalPlaces);
    same("CoordinateSystem", R::Int, &CoordinateSystem);
    same("FlightMode", R::Int, &FlightMode);
    same("SphereTargetSize", R::Real, &SphereTargetSize);
    same("FlatTargetSize", R::Real, &FlatTargetSize);
    same("AnnotationsInDatabase", R::Int, &AnnotationsInDatabase);
    same("ModelReportsInDatabase", R::Int, &ModelReportsInDatabase);
    same("DefaultWindowSizeX", R::Int, &DefaultWindowSizeX);
    same("DefaultWindowSizeY", R::Int, &DefaultWindowSizeY);
    same("LastDbDriver", R::Text, &LastDbDriver);
    same("LastDbUserName", R::Text, &LastDbUserName);
    same("LastHostName", R::Text, &LastHostName);
    same("SavePasswords", R::Int, &SavePasswords);
    same("StatusAreaFontSize", R::Int, &StatusAreaFontSize);
    same("GlobalPointSize", R::Int, &GlobalPointSize);
    same("UseTargetNormalsForPredictions", R::Flag, &UseTargetNormalsForPredictions);
    same("DrawObjectConnectors", R::Flag, &DrawObjectConnectors);
    same("ExportAsDesigned", R::Flag, &ExportAsDesigned);
    same("Default2DWindowSizeX", R::Int, &Default2DWindowSizeX);
    same("Default2DWindowSizeY", R::Int, &Default2DWindowSizeY);
    same("Default2DWindowZoom", R::Int, &Default2DWindowZoom);
    same("AnnotationFontFamily", R::Text, &AnnotationFontFamily);
    same("AnnotationFontSize", R::Int, &AnnotationFontSize);
    same("AnnotationFontWeight", R::Int, &AnnotationFontWeight);
    same("AnnotationFontItalic", R::Int, &AnnotationFontItalic);
    same("StructuralFittingVertConstraint", R::Flag, &StructuralFittingVertConstraint);
    same("StructuralFittingHorizConstraint", R::Flag, &StructuralFittingHorizConstraint);
    same("StructuralFittingGatingAngle", R::Real, &StructuralFittingGatingAngle);
    same("SizeOfScanSitesInPlan", R::Real, &SizeOfScanSitesInPlan);
    std::array<float, 3>* props[4] = {&LightingPropsRed, &LightingPropsGreen, &LightingPropsBlue, &LightingPropsGrey};
    static const char* const propKeys[12] = {"LightingPropsRed0", "LightingPropsRed1", "LightingPropsRed2",
                                             "LightingPropsGreen0", "LightingPropsGreen1", "LightingPropsGreen2",
                                             "LightingPropsBlue0", "LightingPropsBlue1", "LightingPropsBlue2",
                                             "LightingPropsGrey0", "LightingPropsGrey1", "LightingPropsGrey2"};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            same(propKeys[c * 3 + i], R::Float, &(*props[c])[static_cast<std::size_t>(i)]);
    static const char* const onKeys[8] = {"LightOn0", "LightOn1", "LightOn2", "LightOn3",
                                          "LightOn4", "LightOn5", "LightOn6", "LightOn7"};
    static const char* const intensityKeys[8] = {"LightIntensity0", "LightIntensity1", "LightIntensity2",
                                                 "LightIntensity3", "LightIntensity4", "LightIntensity5",
                                                 "LightIntensity6", "LightIntensity7"};
    for (std::size_t i = 0; i < 8; ++i) {
        same(onKeys[i], R::Flag, &lights[i].on);
        same(intensityKeys[i], R::Float, &lights[i].intensity);
    }
    same("LightingShining", R::Flag, &LightingShining);
    same("LightingShaded", R::Flag, &LightingShaded);
    same("MinEdgeLength", R::Real, &MinEdgeLength);
    same("MaxEdgeLength", R::Real, &MaxEdgeLength);
    same("DefaultBubbleSizeX", R::Int, &DefaultBubbleSizeX);
    same("DefaultBubbleSizeY", R::Int, &DefaultBubbleSizeY);
    same("DefaultBubbleZoom", R::Int, &DefaultBubbleZoom);
    same("DefaultShowCoordAxes", R::Int, &DefaultShowCoordAxes);
    same("NameUnnamedTargets", R::Int, &NameUnnamedTargets);
    same("ReadAutotargetCodes", R::Int, &ReadAutotargetCodes);
    same("LastActiveDiscipline", R::Text, &LastActiveDiscipline);
    return refs;
}

void GlobalVariables::setFromDefault(const OptionRef& ref)
{
    const char* text = ref.row ? ref.row->defaultValue : "";
    switch (ref.kind) {
    case OptionRef::Int: *static_cast<int*>(ref.member) = std::atoi(text); break;
    case OptionRef::Unsigned: *static_cast<unsigned*>(ref.member) = static_cast<unsigned>(std::atoi(text)); break;
    case OptionRef::Real: *static_cast<double*>(ref.member) = std::atof(text); break;
    case OptionRef::Float: *static_cast<float*>(ref.member) = static_cast<float>(std::atof(text)); break;
    case OptionRef::Flag: *static_cast<bool*>(ref.member) = std::atoi(text) != 0; break;
    case OptionRef::Text: *static_cast<std::string*>(ref.member) = text; break;
    }
}

void GlobalVariables::readOption(const OptionRef& ref)
{
    GlobalOptionsFileParser& p = *parser_;
    switch (ref.kind) {
    case OptionRef::Int: p.getInteger(ref.group, ref.key, *static_cast<int*>(ref.member)); break;
    case OptionRef::Unsigned: {
        double value = 0;
        if (p.getReal(ref.group, ref.key, value))
            *static_cast<unsigned*>(ref.member) = value > 0 && value < 4294967296.0 ? static_cast<unsigned>(value) : 0;
        break;
    }
    case OptionRef::Real: p.getReal(ref.group, ref.key, *static_cast<double*>(ref.member)); break;
    case OptionRef::Float: {
        double value = 0;
        if (p.getReal(ref.group, ref.key, value))
            *static_cast<float*>(ref.member) = static_cast<float>(value);
        break;
    }
    case OptionRef::Flag: {
        int value = 0;
        if (p.getInteger(ref.group, ref.key, value))
            *static_cast<bool*>(ref.member) = value != 0;
        break;
    }
    case OptionRef::Text: p.getText(ref.group, ref.key, *static_cast<std::string*>(ref.member)); break;
    }
}

void GlobalVariables::writeOption(const OptionRef& ref)
{
    GlobalOptionsFileParser& p = *parser_;
    switch (ref.kind) {
    case OptionRef::Int: p.setInteger(ref.group, ref.key, *static_cast<int*>(ref.member)); break;
    case OptionRef::Unsigned: p.setUnsigned(ref.group, ref.key, *static_cast<unsigned*>(ref.member)); break;
    case OptionRef::Real: p.setReal(ref.group, ref.key, *static_cast<double*>(ref.member)); break;
    case OptionRef::Float: p.setReal(ref.group, ref.key, *static_cast<float*>(ref.member)); break;
    case OptionRef::Flag: p.setInteger(ref.group, ref.key, *static_cast<bool*>(ref.member) ? 1 : 0); break;
    case OptionRef::Text: p.setText(ref.group, ref.key, *static_cast<std::string*>(ref.member)); break;
    }
}

GlobalVariables::GlobalVariables(std::string optionsDirectory) : defaultsTable(optionDefaultsTable)
{
    if (optionsDirectory.empty())
        getHomeDirectory(optionsDirectory);
    if (optionsDirectory.back() != '/' && optionsDirectory.back() != '\\')
        optionsDirectory += '/';
    optionsFile_ = optionsDirectory + ".pyxXmlOptions";
    parser_ = std::make_unique<GlobalOptionsFileParser>(optionsFile_);
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        kinds_[i].name = knownKinds[i].name;
    setFileTypeDefaults();
    setNumericDefaults();
    setHistoryDefaults();
    defaultDebugLevel = 0;
    setLightingDefaults();
    for (const MaskKind& mask : maskKinds) {
        createdMasks_[mask.kind] = mask.created == 1 || mask.kind == partialMaskKind;
        displayedMasks_[mask.kind] = mask.displayed == 1 || mask.kind == partialMaskKind;
    }
    loadFileKindMaps();
}

GlobalVariables::~GlobalVariables() = default;

void GlobalVariables::setNumericDefaults()
{
    static const char* const keys[] = {
        "defaultRangeClippingNear", "defaultRangeClippingFar", "defaultIntensityClippingLow",
        "defaultIntensityClippingHigh", "defaultClippingPlanesNear", "defaultClippingPlanesFar",
        "defaultFlyingSensitivity", "DefaultTargetType", "ObjectInfoInWorldCoords", "FlightMode",
        "SphereTargetSize", "FlatTargetSize", "UseTargetNormalsForPredictions", "DrawObjectConnectors",
        "ExportAsDesigned", "UsefulRange", "DecimalPlaces", "AnnotationsInDatabase", "ModelReportsInDatabase",
        "DefaultWindowSizeX", "DefaultWindowSizeY", "DefaultBubbleSizeX", "DefaultBubbleSizeY", "DefaultBubbleZoom",
        "Default2DWindowSizeX", "Default2DWindowSizeY", "Default2DWindowZoom", "GlobalPointSize",
        "SizeOfScanSitesInPlan", "DefaultShowCoordAxes", "SavePasswords", "StatusAreaFontSize"};
    for (const OptionRef& ref : optionRefs())
        for (const char* key : keys)
            if (std::strcmp(ref.key, key) == 0)
                setFromDefault(ref);
    defaultIOUnits = 0;
}

void GlobalVariables::setHistoryDefaults()
{
    defaultHistorySize = 20;
    defaultBackupSize = 10;
    backupDirectory = optionDefaultsTable[row_DefaultBckDir].defaultValue;
}

void GlobalVariables::setLightingDefaults()
{
    for (const OptionRef& ref : optionRefs())
        if (std::strncmp(ref.key, "Light", 5) == 0)
            setFromDefault(ref);
}

bool GlobalVariables::saveLighting()
{
    for (const OptionRef& ref : optionRefs())
        if (std::strncmp(ref.key, "Light", 5) == 0)
            writeOption(ref);
    return saveOptionsFile(1);
}

bool GlobalVariables::hasUnsavedChanges() const { return parser_->isModified(); }

std::string GlobalVariables::getOption(const std::string& group, const std::string& key) const
{
    std::string value;
    parser_->getText(group, key, value);
    return value;
}

bool GlobalVariables::setOption(const std::string& group, const std::string& key, const std::string& value)
{
    if (key == "LastPassword") {
        // Only ever into the credential store, and only while the user asked for it.
        CredentialStore* store = credentialStore();
        if (SavePasswords == 1 && store && store->store(databasePasswordEntry, value)) {
            LastPassword = value;
            return true;
        }
        LastPassword.clear();
        return false;
    }
    if (key == "SavePasswords" && std::atoi(value.c_str()) != 1) {
        // No longer remembered: forget what the store holds.
        if (CredentialStore* store = credentialStore())
            store->remove(databasePasswordEntry);
        LastPassword.clear();
    }
    return parser_->setText(group, key, value);
}

bool GlobalVariables::setOption(const std::string& group, const std::string& key, double value)
{
    return setOption(group, key, formatOptionNumber(value));
}

bool GlobalVariables::setIntegerOption(const std::string& group, const std::string& key, int value)
{
    setOption(group, key, static_cast<double>(value));
    return true;
}

bool GlobalVariables::setRealOption(const std::string& group, const std::string& key, double value)
{
    setOption(group, key, value);
    return true;
}

bool GlobalVariables::getRealOption(const std::string& group, const std::string& key, double& value) const
{
    parser_->getReal(group, key, value);
    return true;
}

bool GlobalVariables::setHistoryOption(const std::string& key, const std::string& value)
{
    parser_->setHistoryValue(key, value);
    return true;
}

bool GlobalVariables::isMaskOnViewWhenCreated(int kind) const
{
    auto it = createdMasks_.find(kind);
    return it == createdMasks_.end() || it->second;
}

bool GlobalVariables::isMaskKindShown(int kind) const
{
    auto it = displayedMasks_.find(kind);
    return it == displayedMasks_.end() || it->second;
}

void GlobalVariables::setMaskOnViewWhenCreated(int kind, bool shown)
{
    auto it = createdMasks_.find(kind);
    if (it == createdMasks_.end())
        return;
    it->second = shown;
    for (const MaskKind& mask : maskKinds)
        if (mask.kind == kind)
            parser_->setInteger("MasksOnViewWhenCreated", mask.name, shown ? 1 : 0);
}

void GlobalVariables::setMaskKindShown(int kind, bool shown)
{
    auto it = displayedMasks_.find(kind);
    if (it == displayedMasks_.end())
        return;
    it->second = shown;
    for (const MaskKind& mask : maskKinds)
        if (mask.kind == kind)
            parser_->setInteger("MasksOnViewWhenDisplayed", mask.name, shown ? 1 : 0);
}

void GlobalVariables::readMaskSettings()
{
    for (int pass = 0; pass < 2; ++pass) {
        const char* group = pass == 0 ? "MasksOnViewWhenCreated" : "MasksOnViewWhenDisplayed";
        std::map<int, bool>& map = pass == 0 ? createdMasks_ : displayedMasks_;
        for (const MaskKind& mask : maskKinds) {
            int value = pass == 0 ? mask.created : mask.displayed;
            if (!parser_->getInteger(group, mask.name, value))
                parser_->setInteger(group, mask.name, value);
            map[mask.kind] = value == 1 || mask.kind == partialMaskKind;
        }
    }
}

void GlobalVariables::setMaskDefaults()
{
    createdMasks_.clear();
    displayedMasks_.clear();
    for (int pass = 0; pass < 2; ++pass) {
        const char* group = pass == 0 ? "MasksOnViewWhenCreated" : "MasksOnViewWhenDisplayed";
        std::map<int, bool>& map = pass == 0 ? createdMasks_ : displayedMasks_;
        for (const MaskKind& mask : maskKinds) {
            const int value = pass == 0 ? mask.created : mask.displayed;
            parser_->setInteger(group, mask.name, value);
            map[mask.kind] = value == 1 || mask.kind == partialMaskKind;
        }
    }
}

FileKindSettings* GlobalVariables::fileKind(const std::string& name)
{
    for (auto& kind : kinds_)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

void GlobalVariables::loadFileKindMaps()
{
    fileKindNames_ = parser_->getFileTypeNames();
    for (const std::string& name : fileKindNames_) {
        std::string path;
        std::vector<std::string> extensions;
        bool editable = false;
        parser_->getFileTypeSettings(name, path, extensions, editable);
        kindDirectories_[name] = path;
        kindExtensions_[name] = extensions;
        kindCurrentDirectories_[name] = path;
    }
}

bool GlobalVariables::getFileTypeSettings(const std::string& kind, std::string& directory,
                                          std::vector<std::string>& extensions)
{
    if (auto it = kindDirectories_.find(kind); it != kindDirectories_.end())
        directory = it->second;
    auto list = kindExtensions_.find(kind);
    if (list == kindExtensions_.end())
        return false;
    extensions = list->second;
    return true;
}

bool GlobalVariables::setFileTypeSettings(const std::string& kind, const std::string& directory,
                                          std::vector<std::string>& extensions)
{
    auto it = kindDirectories_.find(kind);
    if (it == kindDirectories_.end()) {
        parser_->setFileTypeSettings(kind, directory, extensions, false);
        return false;
    }
    it->second = directory;
    if (!extensions.empty())
        kindExtensions_[kind] = extensions;
    else
        extensions = kindExtensions_[kind];
    if (FileKindSettings* known = fileKind(kind)) {
        known->directory = directory;
        known->currentDirectory = directory;
    }
    parser_->setFileTypeSettings(kind, directory, extensions, false);
    return true;
}

std::string GlobalVariables::getCurrentDirectory(const std::string& kind) const
{
    auto it = kindCurrentDirectories_.find(kind);
    return it == kindCurrentDirectories_.end() ? std::string() : it->second;
}

void GlobalVariables::setCurrentDirectory(const std::string& kind, const std::string& directory)
{
    kindCurrentDirectories_[kind] = directory;
    if (FileKindSettings* known = fileKind(kind))
        known->currentDirectory = directory;
}

void GlobalVariables::readFileTypeSettings(const std::string& kind, const std::string& defaultDirectory)
{
    FileKindSettings scratch{kind, "", "", ""};
    FileKindSettings& member = fileKind(kind) ? *fileKind(kind) : scratch;
    const KnownKind* known = knownKind(kind);
    std::vector<std::string> list;
    bool editable = false;
    parser_->getFileTypeSettings(kind, member.directory, list, editable);
    const bool outdated = known && savedByVersion_ < optionDefaultsTable[known->extensionRow].version;
    if (!outdated) {
        if (!member.directory.empty()) {
            member.extensions = joined(list);
            return;
        }
        member.directory = defaultDirectory;
    }
    member.extensions = known ? optionDefaultsTable[known->extensionRow].defaultValue : "*";
    parser_->setFileTypeSettingsText(kind, member.directory, member.extensions, true);
    if (kindDirectories_.find(kind) == kindDirectories_.end()) {
        kindDirectories_[kind] = member.directory;
        std::string path;
        std::vector<std::string> readBack;
        parser_->getFileTypeSettings(kind, path, readBack, editable);
        kindExtensions_[kind] = readBack;
    }
}

bool GlobalVariables::storeFileTypeSettings(const std::string& kind, const std::string& directory,
                                            const std::string& extensions)
{
    parser_->setFileTypeSettingsText(kind, directory, extensions, false);
    std::string path;
    std::vector<std::string> list;
    bool editable = false;
    parser_->getFileTypeSettings(kind, path, list, editable);
    kindDirectories_[kind] = directory;
    kindExtensions_[kind] = list;
    if (FileKindSettings* member = fileKind(kind)) {
        member->directory = directory;
        member->currentDirectory = directory;
    }
    return true;
}

void GlobalVariables::setFileTypeDefaults()
{
    for (const std::string& name : fileKindNames_) {
        const KnownKind* known = knownKind(name);
        FileKindSettings* member = fileKind(name);
        if (!known || !member)
            continue;
        member->directory = optionDefaultsTable[known->directoryRow].defaultValue;
        member->currentDirectory = member->directory;
        member->extensions = optionDefaultsTable[known->extensionRow].defaultValue;
        storeFileTypeSettings(name, member->directory, member->extensions);
    }
    getHomeDirectory(helpManual);
}

void GlobalVariables::getSearchPaths(std::vector<std::string>& directories, std::vector<bool>& exists)
{
    if (!parser_->fileExists()) {
        directories.clear();
        return;
    }
    directories = parser_->getSearchPaths(exists);
}

bool GlobalVariables::addSearchPath(const std::string& directory)
{
    std::string path = directory;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    parser_->addSearchPath(path);
    parser_->save(false);
    return true;
}

bool GlobalVariables::removeSearchPath(const std::string& directory)
{
    const bool removed = parser_->removeSearchPath(directory);
    if (searchCacheReset)
        searchCacheReset();
    parser_->save(false);
    return removed;
}

bool GlobalVariables::clearSearchPaths()
{
    parser_->clearSearchPaths();
    if (searchCacheReset)
        searchCacheReset();
    return true;
}

void GlobalVariables::takeOverStoredPassword()
{
    CredentialStore* store = credentialStore();
    std::string written;
    if (parser_->getText(misc, "LastPassword", written)) {
        // A password an older program wrote into the file: into the store when
        // the user asked to keep it, and out of the file either way.
        if (SavePasswords == 1 && store && store->store(databasePasswordEntry, written))
            LastPassword = written;
        while (parser_->removeKey(misc, "LastPassword")) {
        }
        return;
    }
    if (SavePasswords == 1 && store)
        if (auto kept = store->lookup(databasePasswordEntry))
            LastPassword = *kept;
}

bool GlobalVariables::readOptionsFile()
{
    GlobalOptionsFileParser& p = *parser_;
    double savedBy = 0;
    savedByVersion_ = 0;
    if (p.getReal(misc, "savedBy", savedBy))
        savedByVersion_ = truncated(savedBy);
    else
        p.setReal(misc, "savedBy", 3500000.0);

    readMaskSettings();
    for (const KnownKind& kind : knownKinds)
        readFileTypeSettings(kind.name, ".\\");
    backupDirectory = p.getHistoryValue("backupDirectory");
    if (backupDirectory.empty())
        backupDirectory = ".\\";
    loadFileKindMaps();

    const std::vector<OptionRef> refs = optionRefs();
    auto byKey = [&](const char* key) -> const OptionRef& {
        for (const OptionRef& ref : refs)
            if (std::strcmp(ref.key, key) == 0)
                return ref;
        return refs.front();
    };
    static const char* const classA[] = {"defaultIntensityClippingLow", "defaultIntensityClippingHigh",
                                         "defaultRangeClippingNear", "defaultRangeClippingFar",
                                         "defaultClippingPlanesNear", "defaultClippingPlanesFar",
                                         "defaultFlyingSensitivity"};
    for (const char* key : classA) {
        const OptionRef& ref = byKey(key);
        if (savedByVersion_ < ref.row->version) {
            setFromDefault(ref);
            writeOption(ref);
        } else {
            readOption(ref);
        }
    }
    for (const char* key : {"defaultDebugLevel", "defaultHistorySize", "defaultBackupSize"})
        readOption(byKey(key));
    int units = 0;
    if (p.getInteger(misc, "defaultIOUnits", units) && units >= 0 && units <= 2)
        defaultIOUnits = units;
    for (const OptionRef& ref : refs) {
        if (std::strcmp(ref.group, misc) != 0 || std::strncmp(ref.key, "default", 7) == 0)
            continue;  // class A keys, the History keys and the units are read above
        std::string stored;
        const bool present = p.getText(ref.group, ref.key, stored);
        if (ref.row && savedByVersion_ >= ref.row->version && present) {
            readOption(ref);
        } else {
            setFromDefault(ref);
            writeOption(ref);
        }
    }
    takeOverStoredPassword();
    xyzimExtension = "XYZim";
    wzcExtension = "wzc";
    wzsExtension = "wzs";
    helpManual = p.getHelpManual();
    if (helpManual.empty())
        helpManual = "C:\\Program Files\\pyx\\help\\";
    for (FileKindSettings& kind : kinds_) {
        kind.currentDirectory = kind.directory;
        kindCurrentDirectories_[kind.name] = kind.directory;
    }
    return p.save(false);
}

bool GlobalVariables::writeOptionsFile()
{
    GlobalOptionsFileParser& p = *parser_;
    p.setFileName(optionsFile_);
    auto writeKind = [&](const char* name) {
        if (FileKindSettings* kind = fileKind(name))
            p.setFileTypeSettingsText(name, kind->directory, kind->extensions, false);
    };
    const std::vector<OptionRef> refs = optionRefs();
    auto write = [&](const char* key) {
        for (const OptionRef& ref : refs)
            if (std::strcmp(ref.key, key) == 0)
                writeOption(ref);
    };
    for (const char* kind : {"Scan", "ASCII", "Model", "Survey"})
        writeKind(kind);
    p.setHistoryValue("backupDirectory", backupDirectory);
    writeKind("Standard");
    for (const char* key :
         {"defaultIntensityClippingLow", "defaultIntensityClippingHigh", "defaultRangeClippingNear",
          "defaultRangeClippingFar", "defaultClippingPlanesNear", "defaultClippingPlanesFar",
          "defaultFlyingSensitivity", "DefaultTargetType", "ObjectInfoInWorldCoords", "UsefulRange", "FlightMode",
          "SphereTargetSize", "FlatTargetSize", "AnnotationsInDatabase", "ModelReportsInDatabase",
          "DefaultWindowSizeX", "DefaultWindowSizeY", "DecimalPlaces", "LastDbDriver", "LastDbUserName",
          "LastHostName", "SavePasswords", "StatusAreaFontSize", "GlobalPointSize", "Default2DWindowSizeX",
          "Default2DWindowSizeY", "Default2DWindowZoom", "defaultDebugLevel", "defaultHistorySize",
          "defaultBackupSize", "UseTargetNormalsForPredictions", "DrawObjectConnectors", "AnnotationFontFamily",
          "AnnotationFontSize", "AnnotationFontWeight", "AnnotationFontItalic", "StructuralFittingVertConstraint",
          "StructuralFittingHorizConstraint", "StructuralFittingGatingAngle", "SizeOfScanSitesInPlan",
          "DefaultBubbleSizeX", "DefaultBubbleSizeY", "DefaultBubbleZoom", "DefaultShowCoordAxes",
          "NameUnnamedTargets", "ReadAutotargetCodes", "LastActiveDiscipline", "ExportAsDesigned"})
        write(key);
    for (const char* kind : {"Picture", "Plan", "IGRIP", "STL", "VRML"})
        writeKind(kind);
    write("defaultIOUnits");
    p.setHelpManual(helpManual);
    return p.save(true);
}

bool GlobalVariables::saveOptionsFile(int stamp) { return parser_->save(stamp != 0); }
