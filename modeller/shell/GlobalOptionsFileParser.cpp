#include "GlobalOptionsFileParser.h"

#include "RunLog.h"

#include <Version.h>

#include <core/NativeFile.h>
#include <core/NativePath.h>
#include <core/ReplaceFile.h>

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <sys/stat.h>

namespace {

QString q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
std::string latin1(const QString& q) { return q.toLatin1().toStdString(); }

// The text of an element: its first child's text (what the writer puts there).
std::string elementText(const QDomElement& element) { return latin1(element.text()); }

double numberOf(const std::string& text)
{
    // Text that is not a number reads as 0, as the C conversion gives.
    return std::atof(text.c_str());
}

}  // namespace

std::string formatOptionNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int programVersionNumber() { return versionNumber(version::string); }

GlobalOptionsFileParser::GlobalOptionsFileParser(std::string fileName) : fileName_(std::move(fileName))
{
    QFile file;
    QByteArray text;
    if (openNativeFile(file, fileName_, QIODevice::ReadOnly)) {
        text = file.readAll();
        file.close();
    }
    std::string error;
    if (text.isEmpty()) {
        setContent(QByteArray(newOptionsDocument));
        return;
    }
    if (setContent(text, &error))
        return;
    // The user's file does not parse: keep it under another name, never write over it.
    readError_ = error;
    const std::string aside =
        fileName_ + ".unreadable-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss").toStdString();
    if (std::rename(nativePath(fileName_).c_str(), nativePath(aside).c_str()) == 0)
        setAside_ = aside;
}

GlobalOptionsFileParser::~GlobalOptionsFileParser() = default;

bool GlobalOptionsFileParser::setContent(const QByteArray& text, std::string* error)
{
    QDomDocument read("mydocument");
    QString message;
    int line = 0;
    int column = 0;
    const bool parsed = read.setContent(text, &message, &line, &column);
    if (parsed && read.documentElement().tagName() == "pyxOptions") {
        document_ = read;
        return true;
    }
    if (error) {
        char where[96];
        if (!parsed) {
            std::snprintf(where, sizeof where, " at line %d, column %d", line, column);
            *error = message.toStdString() + where;
        } else {
            *error = "the document is not a pyxOptions document";
        }
    }
    document_ = QDomDocument("mydocument");
    document_.setContent(QByteArray(newOptionsDocument));
    return false;
}

bool GlobalOptionsFileParser::fileExists() const { return pathExists(fileName_); }

QDomElement GlobalOptionsFileParser::findKey(const std::string& group, const std::string& key) const
{
    const QString name = q(group);
    const QString tag = q(key);
    for (QDomElement tab = document_.documentElement().firstChildElement("tab"); !tab.isNull();
         tab = tab.nextSiblingElement("tab")) {
        if (!tab.hasAttribute("name") || tab.attribute("name") != name)
            continue;
        QDomElement element = tab.firstChildElement(tag);
        if (!element.isNull())
            return element;
    }
    return {};
}

QDomElement GlobalOptionsFileParser::firstGroup(const std::string& group) const
{
    const QString name = q(group);
    for (QDomElement tab = document_.documentElement().firstChildElement("tab"); !tab.isNull();
         tab = tab.nextSiblingElement("tab"))
        if (tab.hasAttribute("name") && tab.attribute("name") == name)
            return tab;
    return {};
}

void GlobalOptionsFileParser::ensureGroup(const std::string& group)
{
    if (!firstGroup(group).isNull())
        return;
    QDomElement tab = document_.createElement("tab");
    tab.setAttribute("name", q(group));
    QDomElement root = document_.documentElement();
    root.insertBefore(tab, root.firstChild());
}

bool GlobalOptionsFileParser::getReal(const std::string& group, const std::string& key, double& value) const
{
    const QDomElement element = findKey(group, key);
    if (element.isNull())
        return false;
    value = numberOf(elementText(element));
    return true;
}

bool GlobalOptionsFileParser::getInteger(const std::string& group, const std::string& key, int& value) const
{
    double real = 0;
    if (!getReal(group, key, real))
        return false;
    // Truncated toward zero; values beyond int are clamped rather than undefined.
    if (!(real > -2147483648.0))
        value = real != real ? 0 : INT32_MIN;
    else if (real >= 2147483647.0)
        value = INT32_MAX;
    else
        value = static_cast<int>(real);
    return true;
}

bool GlobalOptionsFileParser::getText(const std::string& group, const std::string& key, std::string& value) const
{
    const QDomElement element = findKey(group, key);
    if (element.isNull())
        return false;
    value = elementText(element);
    return true;
}

bool GlobalOptionsFileParser::storeText(const std::string& group, const std::string& key, const std::string& value,
                                        const char* createAs)
{
    QDomElement element = findKey(group, key);
    if (!element.isNull()) {
        QDomText text = document_.createTextNode(q(value));
        if (element.hasChildNodes())
            element.replaceChild(text, element.firstChild());
        else
            element.appendChild(text);
        modified_ = true;
        return true;
    }
    ensureGroup(group);
    QDomElement tab = firstGroup(group);
    QDomElement created = document_.createElement(createAs ? QString::fromLatin1(createAs) : q(key));
    created.appendChild(document_.createTextNode(q(value)));
    tab.appendChild(created);
    modified_ = true;
    return true;
}

bool GlobalOptionsFileParser::setText(const std::string& group, const std::string& key, const std::string& value)
{
    return storeText(group, key, value);
}

bool GlobalOptionsFileParser::setReal(const std::string& group, const std::string& key, double value)
{
    return storeText(group, key, formatOptionNumber(value));
}

bool GlobalOptionsFileParser::setInteger(const std::string& group, const std::string& key, int value)
{
    return setReal(group, key, static_cast<double>(value));
}

bool GlobalOptionsFileParser::setUnsigned(const std::string& group, const std::string& key, unsigned value)
{
    return setReal(group, key, static_cast<double>(value));
}

bool GlobalOptionsFileParser::removeKey(const std::string& group, const std::string& key)
{
    QDomElement element = findKey(group, key);
    if (element.isNull())
        return false;
    element.parentNode().removeChild(element);
    modified_ = true;
    return true;
}

std::string GlobalOptionsFileParser::getHistoryValue(const std::string& key) const
{
    std::string value;
    getText("History", key, value);
    return value;
}

bool GlobalOptionsFileParser::setHistoryValue(const std::string& key, const std::string& value)
{
    return storeText("History", key, value, "backupDirectory");
}

std::string GlobalOptionsFileParser::getHelpManual() const
{
    std::string value;
    getText("Files", "helpManual", value);
    return value;
}

bool GlobalOptionsFileParser::setHelpManual(const std::string& value) { return setText("Files", "helpManual", value); }

std::vector<std::string> GlobalOptionsFileParser::getFileTypeNames() const
{
    std::vector<std::string> names;
    const QDomElement files = firstGroup("Files");
    for (QDomElement type = files.firstChildElement("fileType"); !type.isNull();
         type = type.nextSiblingElement("fileType"))
        names.push_back(latin1(type.attribute("name")));
    return names;
}

namespace {

QDomElement findFileType(const QDomDocument& document, const QString& kind)
{
    for (QDomElement tab = document.documentElement().firstChildElement("tab"); !tab.isNull();
         tab = tab.nextSiblingElement("tab")) {
        if (!tab.hasAttribute("name") || tab.attribute("name") != "Files")
            continue;
        for (QDomElement type = tab.firstChildElement("fileType"); !type.isNull();
             type = type.nextSiblingElement("fileType"))
            if (type.attribute("name") == kind)
                return type;
    }
    return {};
}

}  // namespace

void GlobalOptionsFileParser::getFileTypeSettings(const std::string& kind, std::string& path,
                                                  std::vector<std::string>& extensions, bool& editable) const
{
    const QDomElement type = findFileType(document_, q(kind));
    if (type.isNull())
        return;
    if (type.hasAttribute("editExt"))
        editable = type.attribute("editExt").toInt() != 0;
    path.clear();
    for (QDomElement child = type.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == "path")
            path = elementText(child);
        else if (child.tagName() == "ext")
            extensions.push_back(elementText(child));
    }
}

bool GlobalOptionsFileParser::setFileTypeSettings(const std::string& kind, const std::string& path,
                                                  const std::vector<std::string>& extensions, bool force)
{
    auto textElement = [this](const char* tag, const std::string& text) {
        QDomElement element = document_.createElement(tag);
        element.appendChild(document_.createTextNode(q(text)));
        return element;
    };
    QDomElement type = findFileType(document_, q(kind));
    if (type.isNull()) {
        ensureGroup("Files");
        type = document_.createElement("fileType");
        type.setAttribute("name", q(kind));
        type.setAttribute("extEditable", "0");
        type.appendChild(textElement("path", path));
        for (const std::string& ext : extensions)
            type.appendChild(textElement("ext", ext));
        firstGroup("Files").appendChild(type);
        modified_ = true;
        return false;
    }
    const bool replaceable = (type.hasAttribute("editExt") && type.attribute("editExt").toInt() != 0) || force;
    const bool replaceList = replaceable && !extensions.empty();
    for (QDomElement child = type.firstChildElement(); !child.isNull();) {
        if (child.tagName() == "path") {
            QDomText text = document_.createTextNode(q(path));
            if (child.hasChildNodes())
                child.replaceChild(text, child.firstChild());
            else
                child.appendChild(text);
            modified_ = true;
        } else if (child.tagName() == "ext" && replaceList) {
            type.removeChild(child);
            modified_ = true;
            child = type.firstChildElement();
            continue;
        }
        child = child.nextSiblingElement();
    }
    if (replaceList) {
        for (const std::string& ext : extensions)
            type.appendChild(textElement("ext", ext));
        modified_ = true;
    }
    return true;
}

bool GlobalOptionsFileParser::setFileTypeSettingsText(const std::string& kind, const std::string& path,
                                                      const std::string& extensions, bool force)
{
    // A section per single blank; the list ends at the first empty section.
    std::vector<std::string> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = extensions.find(' ', start);
        std::string part = extensions.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (part.empty())
            break;
        list.push_back(std::move(part));
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return setFileTypeSettings(kind, path, list, force);
}

std::vector<std::string> GlobalOptionsFileParser::getSearchPaths(std::vector<bool>& exists)
{
    std::vector<std::string> paths;
    exists.clear();
    QDomElement group = firstGroup("SearchPath");
    std::vector<QDomElement> duplicates;
    for (QDomElement child = group.firstChildElement("path"); !child.isNull();
         child = child.nextSiblingElement("path")) {
        std::string text = elementText(child);
        if (std::find(paths.begin(), paths.end(), text) != paths.end()) {
            duplicates.push_back(child);
            continue;
        }
        struct stat info;
        exists.push_back(::stat(nativePath(text).c_str(), &info) == 0 && S_ISDIR(info.st_mode));
        paths.push_back(std::move(text));
    }
    for (QDomElement& duplicate : duplicates)
        group.removeChild(duplicate);
    if (!duplicates.empty()) {
        modified_ = true;
        save(false);
    }
    return paths;
}

bool GlobalOptionsFileParser::addSearchPath(const std::string& directory)
{
    ensureGroup("SearchPath");
    QDomElement element = document_.createElement("path");
    element.appendChild(document_.createTextNode(q(directory)));
    firstGroup("SearchPath").appendChild(element);
    modified_ = true;
    return true;
}

bool GlobalOptionsFileParser::removeSearchPath(const std::string& directory)
{
    const QString text = q(directory);
    for (QDomElement tab = document_.documentElement().firstChildElement("tab"); !tab.isNull();
         tab = tab.nextSiblingElement("tab")) {
        if (!tab.hasAttribute("name") || tab.attribute("name") != "SearchPath")
            continue;
        for (QDomElement child = tab.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            if (child.text() == text) {
                tab.removeChild(child);
                modified_ = true;
                return true;
            }
    }
    return false;
}

bool GlobalOptionsFileParser::clearSearchPaths()
{
    for (QDomElement tab = document_.documentElement().firstChildElement("tab"); !tab.isNull();
         tab = tab.nextSiblingElement("tab")) {
        if (!tab.hasAttribute("name") || tab.attribute("name") != "SearchPath")
            continue;
        while (!tab.firstChildElement().isNull())
            tab.removeChild(tab.firstChildElement());
        modified_ = true;
    }
    save(false);
    return true;
}

bool GlobalOptionsFileParser::save(bool stampVersion)
{
    if (stampVersion)
        setReal("Miscellaneous", "savedBy", static_cast<double>(programVersionNumber()));
    const QByteArray text = document_.toByteArray(1);
    ReplaceFile file(fileName_);
    bool written = file.isOpen() && file.device().write(text) == text.size();
    if (written)
        written = file.commit();
    else
        file.discard();
    if (!written) {
        runLog << "GlobalOptionsFileParser::save ==> could not write the options file " << nativePath(fileName_) << ": "
               << file.errorText() << std::endl;
        return false;
    }
    // What is in the file now is the document.
    setContent(text);
    modified_ = false;
    return true;
}
