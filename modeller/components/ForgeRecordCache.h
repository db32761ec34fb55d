#pragma once
// A cache of records read from the catalogues, keyed by the catalogue's
// running id and the record's identifier in that catalogue (identifiers are
// local to one file). A record, once stored, is reused until the engine
// goes: the catalogues' contents are fixed for the life of the program.

#include <map>
#include <memory>
#include <utility>

template <class Record>
class ForgeRecordCache {
public:
    Record* find(int catalogueId, int identifier) const
    {
        const auto found = records.find({catalogueId, identifier});
        return found == records.end() ? nullptr : found->second.get();
    }

    // Stores the record unless one is stored under the key already; answers
    // the stored one.
    Record* store(int catalogueId, int identifier, std::unique_ptr<Record> record)
    {
        auto& slot = records[{catalogueId, identifier}];
        if (!slot)
            slot = std::move(record);
        return slot.get();
    }

    std::size_t size() const { return records.size(); }
    void clear() { records.clear(); }

private:
    std::map<std::pair<int, int>, std::unique_ptr<Record>> records;
};
