/*
 * Keeps options in a DOM tree that is read from an XML file and written back as a whole. Getters
 * and setters both go through findOption, and the setters change only the tree until save writes
 * it and loads it again. The free functions at the end work on the shared globalOptionsParser: a
 * read that finds nothing stores its default and saves at once, so reading an option can write to
 * the disk. While that pointer is null they return the defaults and write nothing.
 */
#include "GlobalOptionsFileParser.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <QFile>
#include <QXmlStreamWriter>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>

ferrowin::GlobalOptionsFileParser* globalOptionsParser = nullptr;

// Supplies the root element that sections are inserted into; used when no file can be read and
// when a document has no root.
const char* const ferrowin::GlobalOptionsFileParser::newDocumentText =
    "<!DOCTYPE pyxOptions><pyxOptions stdsetdef=\"1\" version=\"1.0\" ></pyxOptions>";

namespace {

QString qtText(const std::string& text)
{
    return QString::fromStdString(text);
}

// The whole text must be a number: "12abc" gives 0, not 12. The conversion expects a decimal point
// whatever the user's locale.
double numberOf(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

// Truncation toward zero, kept inside int for values beyond it.
int truncatedInt(double value)
{
    // Tested first because every comparison with NaN is false, which would let it reach the cast,
    // where the result is undefined. The limits guard the same cast: 3e9 gives 2147483647, and
    // -2.9 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// Writes a node and, by recursion, its children in document order. Node kinds without a branch
// here are left out of the output.
void writeNode(QXmlStreamWriter& out, const QDomNode& node)
{
    if (node.isElement()) {
        const QDomElement element = node.toElement();
        // Attributes in name order: the DOM keeps them in a hash, whose order
        // changes from run to run.
        const QDomNamedNodeMap attributes = element.attributes();
        std::vector<std::pair<QString, QString>> sorted;
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            sorted.emplace_back(a.name(), a.value());
        }
        std::sort(sorted.begin(), sorted.end());
        // An empty element closes itself, so the end element below is written under the same test;
        // an extra one would close the parent instead.
        if (!element.hasChildNodes())
            out.writeEmptyElement(element.tagName());
        else
            out.writeStartElement(element.tagName());
        // The stream writer accepts attributes only directly after the start of the element, so
        // they precede the children.
        for (const auto& [name, value] : sorted)
            out.writeAttribute(name, value);
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(out, child);
        if (element.hasChildNodes())
            out.writeEndElement();
    } else if (node.isCDATASection()) {
        // Tested before text because Qt counts a CDATA section as text too; the other order would
        // write it as escaped characters.
        out.writeCDATA(node.toCDATASection().data());
    } else if (node.isText()) {
        out.writeCharacters(node.toText().data());
    } else if (node.isComment()) {
        out.writeComment(node.toComment().data());
    } else if (node.isProcessingInstruction()) {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        out.writeProcessingInstruction(pi.target(), pi.data());
    }
}

// The document with one blank of indentation per level.
QByteArray serialise(const QDomDocument& dom)
{
    QByteArray bytes;
    QXmlStreamWriter out(&bytes);
    out.setAutoFormatting(true);
    out.setAutoFormattingIndent(1);
    const QString doctype = dom.doctype().name();
    // Only the name is written, and the loop below skips the document type node so that it does
    // not appear twice.
    if (!doctype.isEmpty())
        out.writeDTD(QStringLiteral("<!DOCTYPE ") + doctype + QLatin1Char('>'));
    for (QDomNode n = dom.firstChild(); !n.isNull(); n = n.nextSibling())
        if (!n.isDocumentType())
            writeNode(out, n);
    // The writer opens with a line end of its own before the type.
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);
    bytes.append('\n');
    return bytes;
}

}  // namespace

std::string optionNumberText(double value)
{
    std::ostringstream out;
    // Keeps the decimal point under any global locale; "2,5" would be read back by numberOf as 0.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

ferrowin::GlobalOptionsFileParser::GlobalOptionsFileParser(const std::string& path) : filePath(path)
{
    // A failed read leaves the blank document in memory only; no file is made until save.
    if (!readFile())
        dom.setContent(QByteArray(newDocumentText));
}

ferrowin::GlobalOptionsFileParser::~GlobalOptionsFileParser() = default;

bool ferrowin::GlobalOptionsFileParser::readFile()
{
    QFile file;
    if (!openNativeFile(file, filePath, QIODevice::ReadOnly))
        return false;
    // Parsed into a separate document, so a damaged file leaves the current one untouched. The
    // constructor and save both rely on this.
    QDomDocument read;
    if (!read.setContent(&file))
        return false;
    // Replaces the whole tree: elements fetched before this call no longer belong to the document.
    dom = read;
    return true;
}

// Takes the first section of that name in document order, or answers a null element. Comments and
// other nodes become null elements and are passed over.
QDomElement ferrowin::GlobalOptionsFileParser::firstTab(const std::string& section) const
{
    const QString name = qtText(section);
    for (QDomNode n = dom.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement tab = n.toElement();
        if (!tab.isNull() && tab.tagName() == QLatin1String("tab") && tab.hasAttribute(QStringLiteral("name")) &&
            tab.attribute(QStringLiteral("name")) == name)
            return tab;
    }
    return {};
}

// Unlike firstTab, goes on through all sections of the same name, so an option in the second of
// two equal sections is still found, and store changes it there. With duplicate keys the first one
// wins.
QDomElement ferrowin::GlobalOptionsFileParser::findOption(const std::string& section, const std::string& key) const
{
    const QString name = qtText(section);
    const QString tag = qtText(key);
    for (QDomNode n = dom.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement tab = n.toElement();
        if (tab.isNull() || tab.tagName() != QLatin1String("tab") || !tab.hasAttribute(QStringLiteral("name")) ||
            tab.attribute(QStringLiteral("name")) != name)
            continue;
        for (QDomNode o = tab.firstChild(); !o.isNull(); o = o.nextSibling()) {
            const QDomElement option = o.toElement();
            if (!option.isNull() && option.tagName() == tag)
                return option;
        }
    }
    return {};
}

bool ferrowin::GlobalOptionsFileParser::getString(const std::string& section, const std::string& key, std::string& value) const
{
    const QDomElement option = findOption(section, key);
    // The caller's value stays as it was. An option that exists with empty text counts as found
    // and gives an empty string.
    if (option.isNull())
        return false;
    value = option.text().toStdString();
    return true;
}

bool ferrowin::GlobalOptionsFileParser::getDouble(const std::string& section, const std::string& key, double& value) const
{
    const QDomElement option = findOption(section, key);
    if (option.isNull())
        return false;
    // Still true when the text is no number; the value is then 0.
    value = numberOf(option.text());
    return true;
}

bool ferrowin::GlobalOptionsFileParser::getInt(const std::string& section, const std::string& key, int& value) const
{
    const QDomElement option = findOption(section, key);
    if (option.isNull()) {
        value = 0;
        return false;
    }
    // Read as a double first, so "7.9" gives 7 and "1e3" gives 1000.
    value = truncatedInt(numberOf(option.text()));
    return true;
}

void ferrowin::GlobalOptionsFileParser::ensureTab(const std::string& section)
{
    if (!firstTab(section).isNull())
        return;
    QDomElement root = dom.documentElement();
    if (root.isNull()) {
        dom.setContent(QByteArray(newDocumentText));
        root = dom.documentElement();
    }
    QDomElement tab = dom.createElement(QStringLiteral("tab"));
    tab.setAttribute(QStringLiteral("name"), qtText(section));
    // A new section goes in front of the existing ones.
    root.insertBefore(tab, root.firstChild());
}

bool ferrowin::GlobalOptionsFileParser::store(const std::string& section, const std::string& key, const QString& value)
{
    QDomElement option = findOption(section, key);
    if (!option.isNull()) {
        const QDomText text = dom.createTextNode(value);
        // An option made by store holds a single text node, so exchanging the first child
        // exchanges the whole value. An option without content has no child to replace and gets
        // one.
        const QDomNode first = option.firstChild();
        if (first.isNull())
            option.appendChild(text);
        else
            option.replaceChild(text, first);
        return true;
    }
    // A key that is not a valid element name cannot be stored.
    const QString tag = qtText(key);
    QDomElement created = dom.createElement(tag);
    if (created.isNull() || tag.isEmpty())
        return false;
    // Done only after the key has been accepted, so a refused key leaves no empty section behind.
    ensureTab(section);
    QDomElement tab = firstTab(section);
    if (tab.isNull())
        return false;
    created.appendChild(dom.createTextNode(value));
    tab.appendChild(created);
    return true;
}

// Like the other setters, changes the document in memory; the file follows with save.
bool ferrowin::GlobalOptionsFileParser::setString(const std::string& section, const std::string& key, const std::string& value)
{
    return store(section, key, qtText(value));
}

bool ferrowin::GlobalOptionsFileParser::setDouble(const std::string& section, const std::string& key, double value)
{
    return store(section, key, qtText(optionNumberText(value)));
}

bool ferrowin::GlobalOptionsFileParser::setInt(const std::string& section, const std::string& key, int value)
{
    return store(section, key, qtText(optionNumberText(double(value))));
}

bool ferrowin::GlobalOptionsFileParser::save()
{
    ReplaceFile file(filePath, true);
    if (!file.isOpen())
        return false;
    const QByteArray bytes = serialise(dom);
    file.out().write(bytes.constData(), bytes.size());
    if (!file.commit())
        return false;
    // What the file holds is what the program goes on with; a file that
    // cannot be read back leaves the document that was just written.
    readFile();
    return true;
}

// Exclusive or does not depend on order: "12" and "21" both give 49 ^ 50 = 3. Only the first
// section of that name is taken, and a missing one gives 0.
int ferrowin::GlobalOptionsFileParser::tabChecksum(const std::string& section) const
{
    const QDomElement tab = firstTab(section);
    if (tab.isNull())
        return 0;
    unsigned value = 0;
    for (QDomNode n = tab.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // A comment among the options has empty text here: it prints an empty line and leaves the
        // value alone.
        const QString text = n.toElement().text();
        std::cout << text.toStdString() << std::endl;
        for (const QChar c : text)
            if (c.unicode() < 256)
                value ^= c.unicode();
    }
    return int(value & 0xFF);
}

std::string optionsFilePath()
{
    // A variable that is set but empty still counts as present, so TEMP is consulted only when
    // HOME is not set at all.
    const char* folder = std::getenv("HOME");
    if (!folder)
        folder = std::getenv("TEMP");
    std::string path = folder ? suitePath(folder) : std::string();
    return path + "\\.ferrowinXmlOptions";
}

int readIntOption(const std::string& section, const std::string& key, int defaultValue)
{
    if (!globalOptionsParser)
        return defaultValue;
    int value = 0;
    // A stored option wins even when its text is no number; the result is then 0, not the default.
    if (globalOptionsParser->getInt(section, key, value))
        return value;
    if (globalOptionsParser->setInt(section, key, defaultValue))
        globalOptionsParser->save();
    return defaultValue;
}

double readDoubleOption(const std::string& section, const std::string& key, double defaultValue)
{
    if (!globalOptionsParser)
        return defaultValue;
    double value = 0;
    if (globalOptionsParser->getDouble(section, key, value))
        return value;
    if (globalOptionsParser->setDouble(section, key, defaultValue))
        globalOptionsParser->save();
    // This call answers the default itself, later ones the stored text with its six significant
    // digits: 0.1234567 comes back as 0.123457.
    return defaultValue;
}

std::string readTextOption(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    if (!globalOptionsParser)
        return defaultValue;
    std::string value;
    // An option stored as empty text is returned as such; the default stands in only for a missing
    // one.
    if (globalOptionsParser->getString(section, key, value))
        return value;
    if (globalOptionsParser->setString(section, key, defaultValue))
        globalOptionsParser->save();
    return defaultValue;
}

void writeTextOption(const std::string& section, const std::string& key, const std::string& value)
{
    if (!globalOptionsParser)
        return;
    // Saves on every call, so a series of writes rewrites the file each time; neither a refused
    // key nor a failed save is reported.
    if (globalOptionsParser->setString(section, key, value))
        globalOptionsParser->save();
}

bool optionsChecksumMatches(const std::string& section)
{
    // A missing "Checksum" is stored as 0 and saved by this read. A section that does not exist
    // also counts as 0, so the two then match.
    const int stored = readIntOption("Control", "Checksum", 0);
    const int computed = globalOptionsParser ? globalOptionsParser->tabChecksum(section) : 0;
    std::cout << computed << std::endl;
    return stored == computed;
}
