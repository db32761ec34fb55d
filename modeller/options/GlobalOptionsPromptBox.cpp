#include "GlobalOptionsPromptBox.h"

#include "GlobalOptionsMaskTab.h"
#include "GlobalOptionsPathTab.h"
#include "GlobalOptionsPopUp.h"
#include "MainWindowServices.h"
#include "core/PathFunctions.h"

#include <QPointer>
#include <QString>

#include <algorithm>
#include <cctype>
#include <iostream>

QPointer<GlobalOptionsPopUp> globalOptionsPopUp;

namespace {

bool ignoreAllMissingFiles = false;
RecordScanLocationHook recordScanLocation = nullptr;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void setRecordScanLocationHook(RecordScanLocationHook hook) { recordScanLocation = hook; }
void setIgnoreAllMissingFiles(bool ignore) { ignoreAllMissingFiles = ignore; }
bool getIgnoreAllMissingFiles() { return ignoreAllMissingFiles; }

int globalVariablesPromptBox(GlobalVariables* options)
{
    if (globalOptionsPopUp) {
        globalOptionsPopUp->show();
        return 0;
    }
    globalOptionsPopUp = new GlobalOptionsPopUp(getMainWindow(), nullptr, false);
    globalOptionsPopUp->setGlobalVariables(options);
    if (globalOptionsPopUp->fillAll(options) != 0) {
        std::cout << "globalVariablesPromptBox ==> input values are invalid!!" << std::endl;
        delete globalOptionsPopUp.data();
        globalOptionsPopUp = nullptr;
        return -2;
    }
    globalOptionsPopUp->show();
    return 0;
}

void hideGlobalOptionsPromptBox()
{
    if (globalOptionsPopUp)
        globalOptionsPopUp->hide();
}

void refreshGlobalOptionsCaption()
{
    if (globalOptionsPopUp)
        globalOptionsPopUp->updateCaption();
}

int globalVariablesEditSearchPath(const char* fileName)
{
    if (ignoreAllMissingFiles)
        return 4;
    if (!fileName) {
        std::cout << "globalVariablesEditSearchPath ==> no file to search for !!" << std::endl;
        return -2;
    }
    if (!globalOptionsPopUp) {
        std::cout << "globalVariablesEditSearchPath ==> no pop-up box to show !!" << std::endl;
        return -1;
    }
    return globalOptionsPopUp->editSearchPath(fileName);
}

int globalVariablesAddSearchPathFromFile(const std::string& requested, const std::string& located)
{
    if (pathExtension(located) == "wzc" && recordScanLocation)
        recordScanLocation(located);
    if (!globalOptionsPopUp) {
        std::cout << "globalVariablesEditSearchPath ==> no pop-up box to show !!" << std::endl;
        return -1;
    }
    const std::string path = toBackslashes(located);
    const std::string pathLower = lowerCase(path);
    std::string wanted = lowerCase(requested);
    if (const std::size_t here = wanted.find(".\\"); here != std::string::npos)
        wanted = wanted.substr(here + 2);
    std::size_t match = wanted.empty() ? std::string::npos : pathLower.find(wanted);
    if (match == std::string::npos) {
        const std::string fileName = pathFileName(wanted);
        match = fileName.empty() ? std::string::npos : pathLower.find(fileName);
    }
    if (match != std::string::npos) {
        const std::string directory = match > 0 ? path.substr(0, match - 1) : std::string("\\");
        globalOptionsPopUp->addSearchPath(directory);
        globalOptionsPopUp->globalOptionsPathTab1->populate();
        globalOptionsPopUp->globalOptionsMaskTab1->populate();
    }
    globalOptionsPopUp->updateCaption();
    return 0;
}
