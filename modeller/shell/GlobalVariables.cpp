#include "GlobalVariables.h"

#include "RunLog.h"

#include <Version.h>

#include <core/NativeFile.h>
#include <core/ReplaceFile.h>

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

bool homeSet = false;
std::string programPath;

constexpr const char* newDocument = "<!DOCTYPE pyxOptions><pyxOptions stdsetdef=\"1\" version=\"1.0\" ></pyxOptions>";

QString q(const std::string& s) { return QString::fromLatin1(s.c_str(), static_cast<int>(s.size())); }
std::string s(const QString& q) { return q.toLatin1().toStdString(); }

}  // namespace

void setProgramPath(const std::string& path) { programPath = path; }

bool homeIsSet() { return homeSet; }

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
    std::string program = programPath;
    const std::size_t slash = program.find_last_of('/');
    program = slash == std::string::npos ? std::string("./") : program.substr(0, slash + 1);
    dir = program + "../home/";
}

std::string formatOptionNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

GlobalVariables::GlobalVariables(std::string optionsDirectory)
{
    if (optionsDirectory.empty())
        getHomeDirectory(optionsDirectory);
    if (optionsDirectory.back() != '/')
        optionsDirectory += '/';
    optionsFile_ = optionsDirectory + ".pyxXmlOptions";
    document_.setContent(QString::fromLatin1(newDocument));
    static constexpr std::array<std::pair<const char*, const char*>, 10> defaults = {{
        {"Scan", "wzs wzc XYZim"},
        {"ASCII", "asc"},
        {"Model", "sat"},
        {"Survey", "crd K idx"},
        {"Standard", "sta"},
        {"Picture", "png"},
        {"Plan", "dxf"},
        {"IGRIP", "igrip"},
        {"STL", "stl"},
        {"VRML", "wrl"},
    }};
    for (std::size_t i = 0; i < kinds_.size(); ++i)
        kinds_[i] = FileKindSettings{defaults[i].first, "", defaults[i].second, ""};
}

FileKindSettings* GlobalVariables::fileKind(const std::string& name)
{
    for (auto& kind : kinds_)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

QDomElement GlobalVariables::group(const std::string& name, bool create)
{
    QDomElement root = document_.documentElement();
    for (QDomElement tab = root.firstChildElement("tab"); !tab.isNull(); tab = tab.nextSiblingElement("tab"))
        if (tab.attribute("name") == q(name))
            return tab;
    if (!create)
        return {};
    QDomElement tab = document_.createElement("tab");
    tab.setAttribute("name", q(name));
    // New groups go first: the file lists groups newest first.
    root.insertBefore(tab, root.firstChild());
    return tab;
}

std::string GlobalVariables::getOption(const std::string& groupName, const std::string& key) const
{
    QDomElement root = document_.documentElement();
    for (QDomElement tab = root.firstChildElement("tab"); !tab.isNull(); tab = tab.nextSiblingElement("tab")) {
        if (tab.attribute("name") != q(groupName))
            continue;
        QDomElement element = tab.firstChildElement(q(key));
        if (!element.isNull())
            return s(element.text());
    }
    return {};
}

void GlobalVariables::setOption(const std::string& groupName, const std::string& key, const std::string& value)
{
    QDomElement root = document_.documentElement();
    for (QDomElement tab = root.firstChildElement("tab"); !tab.isNull(); tab = tab.nextSiblingElement("tab")) {
        if (tab.attribute("name") != q(groupName))
            continue;
        QDomElement element = tab.firstChildElement(q(key));
        if (element.isNull())
            continue;
        while (element.hasChildNodes())
            element.removeChild(element.firstChild());
        element.appendChild(document_.createTextNode(q(value)));
        return;
    }
    QDomElement tab = group(groupName, true);
    QDomElement element = document_.createElement(q(key));
    element.appendChild(document_.createTextNode(q(value)));
    tab.appendChild(element);
}

void GlobalVariables::setOption(const std::string& groupName, const std::string& key, double value)
{
    setOption(groupName, key, formatOptionNumber(value));
}

void GlobalVariables::readFileKinds()
{
    for (auto& kind : kinds_) {
        bool found = false;
        QDomElement root = document_.documentElement();
        for (QDomElement tab = root.firstChildElement("tab"); !tab.isNull() && !found;
             tab = tab.nextSiblingElement("tab")) {
            if (tab.attribute("name") != "Files")
                continue;
            for (QDomElement type = tab.firstChildElement("fileType"); !type.isNull();
                 type = type.nextSiblingElement("fileType")) {
                if (type.attribute("name") != q(kind.name))
                    continue;
                found = true;
                std::string path;
                std::string extensions;
                for (QDomElement child = type.firstChildElement(); !child.isNull();
                     child = child.nextSiblingElement()) {
                    if (child.tagName() == "path")
                        path = s(child.text());
                    else if (child.tagName() == "ext")
                        extensions += (extensions.empty() ? "" : " ") + s(child.text());
                }
                kind.directory = path;
                if (!extensions.empty())
                    kind.extensions = extensions;
                break;
            }
        }
        if (!found) {
            kind.directory = ".\\";
            writeFileKind(kind);
        }
        kind.currentDirectory = kind.directory;
    }
}

void GlobalVariables::writeFileKind(const FileKindSettings& kind)
{
    QDomElement files = group("Files", true);
    QDomElement type = document_.createElement("fileType");
    type.setAttribute("name", q(kind.name));
    type.setAttribute("extEditable", "0");
    QDomElement path = document_.createElement("path");
    path.appendChild(document_.createTextNode(q(kind.directory)));
    type.appendChild(path);
    std::size_t start = 0;
    while (start <= kind.extensions.size()) {
        std::size_t blank = kind.extensions.find(' ', start);
        std::string part = kind.extensions.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (part.empty())
            break;
        QDomElement ext = document_.createElement("ext");
        ext.appendChild(document_.createTextNode(q(part)));
        type.appendChild(ext);
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    files.appendChild(type);
}

bool GlobalVariables::readOptionsFile()
{
    // Opened by its name bytes: a home directory whose name is not UTF-8
    // would otherwise name another file.
    QFile file;
    QDomDocument read;
    if (!openNativeFile(file, optionsFile_, QIODevice::ReadOnly) || !read.setContent(&file) ||
        read.documentElement().tagName() != "pyxOptions")
        read.setContent(QString::fromLatin1(newDocument));
    document_ = read;

    if (getOption("Miscellaneous", "savedBy").empty())
        setOption("Miscellaneous", "savedBy", 3500000.0);
    readFileKinds();
    const std::string backup = getOption("History", "backupDirectory");
    backupDirectory = backup.empty() ? ".\\" : backup;

    const std::string size = getOption("Miscellaneous", "StatusAreaFontSize");
    if (size.empty())
        setOption("Miscellaneous", "StatusAreaFontSize", static_cast<double>(statusAreaFontSize));
    else
        statusAreaFontSize = static_cast<int>(std::atof(size.c_str()));
    const std::string task = getOption("Miscellaneous", "LastActiveDiscipline");
    if (task.empty())
        setOption("Miscellaneous", "LastActiveDiscipline", lastActiveDiscipline);
    else
        lastActiveDiscipline = task;

    xyzimExtension = "XYZim";
    wzcExtension = "wzc";
    wzsExtension = "wzs";
    return saveOptionsFile(0);
}

bool GlobalVariables::saveOptionsFile(int stamp)
{
    if (stamp)
        setOption("Miscellaneous", "savedBy", static_cast<double>(versionNumber(version::string)));
    // Written in full beside the old file and renamed over it, so a failed
    // save keeps the previous options.
    ReplaceFile file(optionsFile_);
    if (!file.isOpen())
        return false;
    const QByteArray text = document_.toByteArray(1);
    if (file.device().write(text) != text.size()) {
        file.discard();
        return false;
    }
    return file.commit();
}
