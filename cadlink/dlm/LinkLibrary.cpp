/*
 * Turns imported objects into calls of the loading application's callbacks. setUpDLM keeps the
 * caller's table and count; forwardImportedObject picks the entry by the object's kind, packs
 * addresses and integers as words and doubles as numbers, and leaves the call to forward. The
 * addresses lead into the object or a local record, so a callback must copy what it wants to keep.
 * The table has to be registered before objects arrive, since one without an entry is dropped.
 */
#include "LinkLibrary.h"

#include "platform/cadhost/CadHost.h"

#include <cstring>

namespace {

const unsigned char* callbackTable = nullptr;
int callbackCount = 0;

// Calls entry k with the given arguments when the count allows.
void forward(int k, const HostCallArgs& args)
{
    // With a count of 1 only entry 0 passes: for k = 1 the test 1 <= 1 returns without a call.
    if (!callbackTable || callbackCount <= k)
        return;
    std::int32_t descriptor = 0, function = 0;
    // The table is raw bytes with no promised alignment, hence the copying; entry 2 has its words
    // at 2 * 72 + 64 = 208 and at 212.
    std::memcpy(&descriptor, callbackTable + k * kLinkCallbackEntrySize + 64, 4);
    std::memcpy(&function, callbackTable + k * kLinkCallbackEntrySize + 68, 4);
    dlmSystem_callMdlFunction(descriptor, function, &args);
}

std::intptr_t address(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

// The record handed to the "PlaneNeg" callback.
struct PlaneWithHoles {
    // The callback gets this record by address, so the order and types of its fields are part of
    // the interface.
    const double* normal;
    double thickness;
    const LinkPoint* outer;
    int outerCount;
    int holeCount;
    const std::int32_t* holeSizes;
    const LinkPoint* holePoints;
};

}  // namespace

void* setUpDLM(void* table, int count)
{
    callbackTable = static_cast<const unsigned char*>(table);
    callbackCount = table ? count : 0;
    linkLibraryBuild = true;
    return table;
}

std::int64_t dlmTest(int descriptor, int function)
{
    HostCallArgs args;
    args.words = {1};
    return dlmSystem_callMdlFunction(descriptor, function, &args);
}

int dlmInitialize(void*, void*, void* value, int version)
{
    static bool kept = false;
    static void* keptValue = nullptr;
    if (version > 1280) {
        dlmSystem_displayError("fileio lib: version must be 5.0.0 or less.");
        return -1;
    }
    if (!kept) {
        kept = true;
        keptValue = value;
    }
    (void)keptValue;
    return 0;
}

bool forwardImportedObject(const LinkImportObject& o)
{
    HostCallArgs args;
    const double* v = o.values;
    switch (o.kind) {
    case LinkImportKind::Pipe:
        args.words = {address(v), address(v + 3), 0};
        // A pipe shares entry 0 with the cone, so its one size v[6] is given twice, where a cone
        // gives v[3] and v[8].
        args.numbers = {v[6], v[6]};
        forward(0, args);
        break;
    case LinkImportKind::Cone:
        args.words = {address(v), address(v + 9), 0};
        args.numbers = {v[3], v[8]};
        forward(0, args);
        break;
    case LinkImportKind::Bend:
        args.words = {address(v), address(v + 9), address(v + 12), address(v + 15)};
        args.numbers = {v[18], v[19], v[20]};
        forward(1, args);
        break;
    case LinkImportKind::PlaneNeg: {
        const PlaneWithHoles record{v,
                                    v[3],
                                    o.points.data(),
                                    int(o.points.size()),
                                    int(o.holeSizes.size()),
                                    o.holeSizes.data(),
                                    o.holePoints.data()};
        args.words = {address(&record)};
        forward(2, args);
        break;
    }
    case LinkImportKind::Plane:
        args.words = {address(v), address(o.points.data()), std::intptr_t(o.points.size())};
        args.numbers = {v[3]};
        forward(3, args);
        break;
    case LinkImportKind::Cell:
        args.words = {address(o.libraryPath.c_str()), address(o.cellName.c_str()), address(v), address(v + 9)};
        forward(4, args);
        break;
    case LinkImportKind::Layers:
        // The wire's order, unchanged: solid level, colour, weight, axis level, axis colour.
        for (std::int32_t value : o.layers)
            args.words.push_back(value);
        forward(5, args);
        break;
    case LinkImportKind::Sphere:
        args.words = {address(v)};
        args.numbers = {v[3]};
        forward(6, args);
        break;
    case LinkImportKind::Dished:
        args.words = {address(v)};
        // Adds six addresses three doubles apart, from v + 9 to v + 24, which makes seven words in
        // all.
        for (int i = 0; i < 6; ++i)
            args.words.push_back(address(v + 9 + 3 * i));
        forward(7, args);
        break;
    }
    return true;
}

int dlmImport()
{
    return import();
}
