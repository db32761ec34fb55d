/*
 * Holds one target of a scan, keeps it in step with the name-keyed table that owns it, and
 * converts it to and from its binary record and text lines. Renaming takes two steps: setName
 * changes the name and tells the view, then rekeyOwner or rekeyAllInOwner moves the entry to its
 * new key. The ownerList pointer is copied along with the rest, so code that puts a copy into
 * another table must point it there. Rekeying and removal can destroy the target they run on, so
 * nothing may touch it afterwards.
 */
#include "TargetPos.h"

#include "core/BuildFlavour.h"
#include "core/NativeFile.h"
#include "scan/formats/StreamLimits.h"

#include <QDataStream>
#include <QFile>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <vector>

namespace {

// Scans are read and written on several threads at once.
std::atomic<int> defaultNameCounter = 0;

int symbolOfKind(int kind, int current)
{
    // Kinds 3 and 5 share symbol 120, so a kind cannot be derived back from its symbol. Kind 4
    // gives 126, while a kind outside 0 to 5, such as 9, leaves the current symbol standing.
    static const int symbols[6] = {115, 114, 116, 120, 126, 120};
    return (kind >= 0 && kind < 6) ? symbols[kind] : current;
}

void writeVector(std::ostream& out, const FloatVector& v)
{
    out << v.x << "," << v.y << "," << v.z;
}

// The text forms write fixed with 8 decimals; the stream, often std::cout,
// gets its own number format back afterwards.
class EightDecimals {
public:
    explicit EightDecimals(std::ostream& out) : out(out), flags(out.flags()), precision(out.precision())
    {
        out << std::fixed << std::setprecision(8);
    }
    ~EightDecimals()
    {
        out.flags(flags);
        // Precision is not part of the format flags, so it has to be put back on its own.
        out.precision(precision);
    }
    EightDecimals(const EightDecimals&) = delete;
    EightDecimals& operator=(const EightDecimals&) = delete;

private:
    std::ostream& out;
    const std::ios::fmtflags flags;
    const std::streamsize precision;
};

}  // namespace

int TargetPos::nextDefaultNumber()
{
    return defaultNameCounter++;
}

TargetPos::TargetPos()
{
    char text[32];
    std::snprintf(text, sizeof text, "unnamed_%d", nextDefaultNumber());
    name = text;
}

TargetPos::TargetPos(const std::string& n, const FloatVector& p, const FloatVector& o, int type)
    : position(p), typeCode(uint8_t(type)), hasOrientation(1), orientation(o), name(n)
{
}

// Assignment leaves typeCode and busy alone, so the copy sets them here: it takes over the type,
// but neither the mark nor a rename in progress.
TargetPos::TargetPos(const TargetPos& other) : CompBrowserEntry(other)
{
    *this = other;
    activeMark = 0;
    typeCode = other.typeCode;
    busy = 0;
}

// Copies ownerList and userData as bare pointers: the result names the same table as the source
// without being an entry of it. busy keeps its value, as it belongs to a rename running on this
// very object.
TargetPos& TargetPos::operator=(const TargetPos& other)
{
    if (this == &other)
        return *this;
    CompBrowserEntry::operator=(other);
    activeMark = other.activeMark;
    flags = other.flags;
    x = other.x;
    y = other.y;
    elevation = other.elevation;
    azimuth = other.azimuth;
    position = other.position;
    hasOrientation = other.hasOrientation;
    orientation = other.orientation;
    ownerList = other.ownerList;
    symbol = other.symbol;
    kind = other.kind;
    name = other.name;
    usedForRegistration = other.usedForRegistration;
    userData = other.userData;
    registrationStatus1 = other.registrationStatus1;
    registrationStatus2 = other.registrationStatus2;
    residualGrade = other.residualGrade;
    inSurvey = other.inSurvey;
    return *this;
}

TargetPos::~TargetPos() = default;

bool TargetPos::setName(const std::string& text, bool force)
{
    // Set while the view is being told of a rename, so a rename that comes back through the hook
    // is refused.
    if (busy)
        return false;
    if (ownerList && !force) {
        if (ownerList->count(text))
            return false;
        RotVkNode* node = getParentNode();
        if (node && seamOrReport(compBrowserHooks().renameTargetInView,
                                 "compBrowserHooks.renameTargetInView")) {
            busy = 1;
            const std::string oldName = name;
            compBrowserHooks().renameTargetInView(node, oldName.c_str(), text.c_str());
            busy = 0;
        }
    }
    name = text;
    return true;
}

int TargetPos::getEntryType() const
{
    return buildFlavour() == BuildFlavour::ModellingProgram ? 1 : 0;
}

void TargetPos::setMenuFilter(char** flags)
{
    if (!flags || !*flags)
        return;
    // Entries are only set to 1 here, so the caller passes at least five, cleared beforehand.
    // Entries 0 to 3 match the items of menuAction: a target in use gets entry 1 set, which leaves
    // out the choice to use it.
    char* leaveOut = *flags;
    // The registration choice that would change nothing is left out.
    const int sameState = isUsedForRegistration() ? 1 : 0;
    RotVkNode* node = getParentNode();
    if (!node) {
        leaveOut[sameState] = 1;
        return;
    }
    if (symbol == 150 || symbol == 151) {
        leaveOut[sameState] = 1;
        leaveOut[2] = 1;
        leaveOut[3] = 1;
    } else if (seamOrReport(compBrowserHooks().nodeHasScanView,
                            "compBrowserHooks.nodeHasScanView") &&
               compBrowserHooks().nodeHasScanView(node)) {
        leaveOut[4] = 1;
        leaveOut[sameState] = 1;
    } else {
        for (int i = 0; i < 4; ++i)
            leaveOut[i] = 1;
    }
}

int TargetPos::menuAction(int table, int item, int)
{
    if (table != 3 && table != 8)
        return 1;
    switch (item) {
    case 0:
    case 1: {
        const bool use = item == 1;
        if (use)
            usedForRegistration = 1;
        else
            setUseForRegistration(false);
        if (entryIconCallback)
            entryIconCallback(this, use ? 1 : 0);
        refreshParentNode();
        RotVkNode* node = getParentNode();
        if (node && seamOrReport(compBrowserHooks().setTargetUse, "compBrowserHooks.setTargetUse"))
            compBrowserHooks().setTargetUse(node, name.c_str(), use);
        break;
    }
    case 2:
        // The target may no longer exist afterwards.
        removeFromParent();
        break;
    case 3:
        renameDialog();
        break;
    default:
        break;
    }
    return 1;
}

// Moves the first entry whose key differs from its name, which need not be this target, and
// returns at once because the erase ends the iterator. A target keyed "A" and named "B" ends up
// under "B", replacing any entry there. After true, this object may be gone.
bool TargetPos::rekeyOwner()
{
    if (!ownerList)
        return false;
    for (auto it = ownerList->begin(); it != ownerList->end(); ++it) {
        if (it->first != it->second.name) {
            TargetPos copy = it->second;
            // Taken as a local, since ownerList is a member of the entry that the erase may
            // destroy.
            TargetTable* table = ownerList;
            table->erase(it);  // may destroy this target
            copy.ownerList = table;
            (*table)[copy.name] = copy;
            return true;
        }
    }
    return false;
}

bool TargetPos::rekeyAllInOwner()
{
    if (!ownerList)
        return false;
    TargetTable* table = ownerList;
    // All misfiled entries come out before any goes back. If "A" is named "B" and "B" is named
    // "A", both survive the swap; moving them one by one would overwrite one with the other. When
    // two carry the same name, the later key wins.
    std::vector<TargetPos> moved;
    for (auto it = table->begin(); it != table->end();) {
        if (it->first != it->second.name) {
            moved.push_back(it->second);
            it = table->erase(it);
        } else {
            ++it;
        }
    }
    for (TargetPos& target : moved) {
        target.ownerList = table;
        (*table)[target.name] = target;
    }
    return !moved.empty();
}

void TargetPos::removeFromOwner()
{
    if (!ownerList)
        return;
    // A renamed target still sits under its old key, and the key of its
    // new name may belong to another target: erase this very object.
    for (auto it = ownerList->begin(); it != ownerList->end(); ++it)
        if (&it->second == this) {
            ownerList->erase(it);  // destroys this target
            return;
        }
}

void TargetPos::resetEntryMarks()
{
    if (!ownerList) {
        activeMark = 0;
        return;
    }
    for (auto& [key, target] : *ownerList)
        target.activeMark = 0;
    activeMark = 0;
}

void TargetPos::setUseForRegistration(bool flag)
{
    usedForRegistration = flag ? 1 : 0;
    if (!flag)
        registrationStatus1 = registrationStatus2 = -1;
}

bool TargetPos::setUseForRegistration(TargetPos* target, bool flag)
{
    if (!target)
        return false;
    target->setUseForRegistration(flag);
    return true;
}

int TargetPos::getRegistrationStatus(int which) const
{
    return which == 1 ? registrationStatus1 : which == 2 ? registrationStatus2
                                                         : -1;
}

float TargetPos::getRange() const
{
    return std::sqrt(position.x * position.x + position.y * position.y + position.z * position.z);
}

double TargetPos::getRangeDouble() const
{
    return static_cast<double>(getRange());
}

void TargetPos::writeRecord(QDataStream& stream) const
{
    // Copying at most 127 bytes into the zeroed block keeps a closing zero. writeBytes puts a
    // 4-byte length before the block, so the record is 4 + 128 + 4 + 28 = 164 bytes, which must
    // stay equal to recordSize.
    char block[128] = {};
    std::strncpy(block, name.c_str(), 127);
    stream.writeBytes(block, sizeof block);
    // The low byte takes flags, with bit 1 set for a target not in use; kind fills the second byte
    // and bit 16 marks an orientation, whose vector is not stored. With flags 1, kind 3, in use
    // and an orientation, the word is 1 + 768 + 65536 = 66305.
    int32_t word = flags & 0xFF;
    if (!usedForRegistration)
        word |= 2;
    word |= (kind & 0xFF) << 8;
    if (hasOrientation)
        word |= 1 << 16;
    stream << qint32(word) << x << y << elevation << azimuth << position.x << position.y << position.z;
}

bool TargetPos::readRecord(QDataStream& stream)
{
    quint32 length = 0;
    stream >> length;
    // 32 bytes follow the name block: the word and seven floats. The sum is made in 64 bits so
    // that a huge length cannot wrap, and the check comes before the block is allocated.
    if (!streamCanHold(stream, uint64_t(length) + 32))
        return false;
    std::vector<char> block(length ? length : 1, '\0');
    if (length && stream.readRawData(block.data(), int(length)) != int(length))
        return false;
    qint32 word = 0;
    // Read into locals first, so a record that breaks off leaves the target as it was.
    float fx = 0, fy = 0, fe = 0, fa = 0, px = 0, py = 0, pz = 0;
    stream >> word >> fx >> fy >> fe >> fa >> px >> py >> pz;
    if (stream.status() != QDataStream::Ok)
        return false;
    name.assign(block.data(), strnlen(block.data(), std::min<size_t>(length, 127)));
    flags = word;
    x = fx > 1000000.0f ? 1000000.0f : fx;
    y = fy > 1000000.0f ? 1000000.0f : fy;
    elevation = fe;
    azimuth = fa;
    position = FloatVector(px, py, pz);
    kind = (word >> 8) & 0xFF;
    symbol = symbolOfKind(kind, symbol);
    hasOrientation = (word & 0x00FF0000) ? 1 : 0;
    usedForRegistration = (word & 2) ? 0 : 1;
    flags = word & 1;
    return true;
}

int TargetPos::printTargetFile(const std::string& path)
{
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return 0;
    QDataStream stream(&file);
    // At this version Qt reads a float as 4 bytes without a precision setting.
    stream.setVersion(QDataStream::Qt_3_3);
    qint32 count = 0;
    stream >> count;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        TargetPos target;
        if (!target.readRecord(stream))
            break;
        target.printShort(std::cout);
    }
    return 1;
}

void TargetPos::print(std::ostream& out) const
{
    const EightDecimals format(out);
    out << "   Name: " << name << " Use for Registration: " << (usedForRegistration ? 1 : 0) << "\n";
    out << " X: " << x << " Y: " << y << " Azi " << azimuth << " Ele " << elevation << " Orientation " << kind;
    out << "   Position: ";
    writeVector(out, position);
    out << "\n";
    if (hasOrientation) {
        out << "   Orientation: ";
        writeVector(out, orientation);
        out << "\n";
    }
}

void TargetPos::printShort(std::ostream& out) const
{
    const EightDecimals format(out);
    out << name << " " << x << " " << y << " " << azimuth << " " << elevation << " ";
    writeVector(out, position);
    out << "\n";
    if (hasOrientation) {
        out << " ";
        writeVector(out, orientation);
        out << "\n";
    }
}

// Differs from printShort by the kind before the position. A target takes one line, or two with an
// orientation.
int TargetPos::writeTextLine(std::ostream& out) const
{
    if (!out)
        return 0;
    const EightDecimals format(out);
    out << name << " " << x << " " << y << " " << azimuth << " " << elevation << " " << kind << " ";
    writeVector(out, position);
    out << "\n";
    if (hasOrientation) {
        out << " ";
        writeVector(out, orientation);
        out << "\n";
    }
    return 1;
}
