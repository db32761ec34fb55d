// Feeds arbitrary bytes to the target-file reader; whatever reads is written
// back and must read again to the same records.

#include "scan/images/WZCImage.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    std::vector<TargetPos> records;
    if (!WZCImage::readTargetFileBytes(bytes, records))
        return 0;
    TargetTable table;
    for (const TargetPos& target : records)
        if (table.size() < 512)
            table.emplace(target.name, target);
    std::vector<TargetPos> again;
    if (!WZCImage::readTargetFileBytes(WZCImage::targetFileBytes(table), again) || again.size() != table.size())
        std::abort();
    return 0;
}
