// The modelling program's target list file, its text listing, the
// reference targets and the attaching of a scan's targets to the browser.

#include "scan/images/WZCImageCore.h"

#include "scan/support/ScanHooks.h"
#include "scan/support/ScanStatusCode.h"

#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"

#include <QDataStream>

#include <iomanip>
#include <ostream>

namespace {

bool endsWithTgt(const std::string& path)
{
    // Too short a path is ruled out first, because size() - 4 would wrap round to a huge offset.
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".tgt";
}

std::string lastComponent(const std::string& path)
{
    const size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

void writeVector(std::ostream& out, const FloatVector& v)
{
    out << v.x << "," << v.y << "," << v.z;
}

// Hands the code back, so a caller can tell the user, set statusCode and return in one statement.
int report(const WZCImageCore& scan, int code, const std::string& name)
{
    scan.tell(formatScanStatus(code, name), 0);
    return code;
}

}  // namespace

int WZCImageCore::saveTargetFile(const std::string& path)
{
    // An empty target list file is one our reader refuses: without an
    // intensity image there is nothing to write.
    if (!hasIntensity())
        return statusCode = report(*this, ScanNothingToWrite, lastComponent(path));
    // A name like SCAN.TGT is kept as it is, since the ending is compared without regard to case.
    const std::string target = endsWithTgt(path) ? path : replaceExtension(path, ".tgt");
    {
        ReplaceFile file(target);
        if (!file.isOpen())
            return statusCode = report(*this, ScanCannotWrite, lastComponent(path));
        QDataStream stream(&file.device());
        // The target file's layout: big-endian, 4-byte floats.
        stream.setVersion(QDataStream::Qt_3_3);
        stream.setByteOrder(QDataStream::BigEndian);
        stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
        // Count first, then one 164-byte record for each target; readTargetFileBytes in WZCImage
        // refuses a file whose size does not fit the count.
        stream << qint32(targets.size());
        for (const auto& [name, t] : targets)
            t.writeRecord(stream);
        // A stream error stops the commit, and the early return then leaves the listing unwritten
        // as well.
        if (stream.status() != QDataStream::Ok || !file.commit())
            return statusCode = report(*this, ScanCannotWrite, lastComponent(path));
    }
    // The listing is a convenience: when it cannot be written the target
    // file still stands.
    ReplaceFile listing(replaceExtension(target, ".asc"), true);
    if (listing.isOpen()) {
        std::ostream& out = listing.out();
        out << std::fixed << std::setprecision(8);
        if (!targets.empty())
            out << "Targets in target List\n";
        // Pixels outside the image leave the point as the last one was.
        float point[3] = {0, 0, 0};
        for (const auto& [name, t] : targets) {
            t.writeTextLine(out);
            out << std::fixed << std::setprecision(8);
            // Truncated to whole pixels, so x 10.9 is column 10. rawLine starts as the column and
            // keeps that if lineIndexOf sets nothing.
            const int column = int(t.x), row = int(t.y);
            int rawLine = column;
            lineIndexOf(column, row, rawLine);
            if (column >= 0 && row >= 0 && column < sizeX && row < sizeY)
                pixelPoint(column, row, point);
            out << t.name << " " << rawLine << " " << row << " " << t.azimuth << " " << t.elevation << " ";
            writeVector(out, t.position);
            out << " " << point[0] << "," << point[1] << "," << point[2] << "\n";
        }
        if (!referenceTargets.empty()) {
            out << "\nReference targets used for calibration\n";
            for (const auto& [name, t] : referenceTargets)
                t.writeTextLine(out);
        }
        listing.commit();
    }
    return statusCode = ScanWritten;
}

// The reference table is replaced only after the file is written, so a failed save keeps the
// earlier one.
int WZCImageCore::exportCalibrationTargets(const std::string& path)
{
    const int status = saveTargetFile(path);
    if (status == ScanWritten) {
        referenceTargets.clear();
        for (const auto& [name, t] : targets) {
            TargetPos& copy = referenceTargets[name] = t;
            // Assignment brought along the pointer to targets; left so, renaming or rekeying the
            // copy would act on the wrong table.
            copy.ownerList = &referenceTargets;
        }
    }
    return status;
}

void WZCImageCore::attachTargetsToListView(GenericListView* view)
{
    for (auto& [name, t] : targets) {
        t.setListView(view);
        // setName looks for duplicate names only when the owner is known.
        t.ownerList = &targets;
    }
}

void WZCImageCore::attachTargetsToNode(RotVkNode* node)
{
    for (auto& [name, t] : targets) {
        // The parent is set first, so that idItem runs with it in place.
        t.setParentNode(node);
        t.idItem();
    }
}

void WZCImageCore::attachTargetsToEntry(CompBrowserEntry* entry)
{
    for (auto& [name, t] : targets) {
        t.setParentEntry(entry);
        t.idItem();
    }
}

// Appends to the list without clearing it. The pointers lead into the map: adding other targets
// leaves them valid, but erasing or clearing ends them, and so does rekeying, which erases the
// entry and inserts a copy.
void WZCImageCore::copyTargetList(std::list<TargetPos*>& list)
{
    for (auto& [name, t] : targets)
        list.push_back(&t);
}

void WZCImageCore::copyDerivedTargetList(std::list<TargetPos*>& list)
{
    for (auto& [name, t] : extraTargets)
        list.push_back(&t);
}
