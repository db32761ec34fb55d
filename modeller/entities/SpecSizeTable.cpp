/*
 * Collects component sizes from a tree of pipework groups and reduces them to smallest and largest
 * values per component in text files. propagateGroupPipingClass walks a group, and addObject turns
 * each object's keys into a component key and a size pair. Both it and dumpSpecificationSizes work
 * on the one set of tables behind pipingClassSizeTables, so collecting has to come before dumping.
 * Nothing here empties the tables, and a dump leaves them as they were.
 */
#include "SpecSizeTable.h"

#include "ExportFileNames.h"
#include "Global3DEntity.h"
#include "ThreeDEntity.h"

#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"

#include <algorithm>
#include <iostream>
#include <locale>

SpecSizeTables& pipingClassSizeTables()
{
    static SpecSizeTables tables;
    return tables;
}

std::string pipingClassKey(ThreeDEntity& group) { return safeFileStem(group.getAttribute("Spec")) + "_AB"; }

namespace {

std::string keyText(Global3DEntity& object, const char* key)
{
    std::string value;
    bool prefixed = false;
    object.getKeyString(key, value, prefixed);
    return value;
}

// A key that is not found gives 0.0, whatever the call left in the value.
double keyReal(Global3DEntity& object, const char* key, bool& found)
{
    double value = 0.0;
    bool prefixed = false;
    found = object.getKeyReal(key, value, prefixed);
    return found ? value : 0.0;
}

void addObject(Global3DEntity& object, SpecSizeTable& table)
{
    const std::string st = keyText(object, "st");
    const std::string cn = keyText(object, "cn");
    const std::string rating = keyText(object, "m_rt");
    const std::string ds = keyText(object, "ds");
    bool hasD1 = false;
    bool found = false;
    const double d1 = keyReal(object, "d1", hasD1);
    double first = 0.0;
    double second = 0.0;
    std::string sizeText;
    if (hasD1) {
        first = d1;
        second = keyReal(object, "d2", found);
        // When d2 equals d1, d3 supplies the second size: d1 100, d2 100, d3 50 gives the pair 100
        // and 50. A missing d2 counts as 0, so with d1 at 100 the second size stays 0 and d3 is
        // not read.
        if (d1 == second)
            second = keyReal(object, "d3", found);
        sizeText = doubleToString(first, 8) + "," + doubleToString(second, 8);
    } else {
        // Without d1 the size comes from the "sz" text alone, and the second size stays 0.
        first = sumFractions(keyText(object, "sz"));
        sizeText = doubleToString(first, 8);
    }
    const std::string componentKey = ds + "_" + rating;
    std::cout << componentKey << "," << sizeText << ",   " << st << "/" << cn << std::endl;
    table.emplace(componentKey, std::make_pair(first, second));
}

}  // namespace

void propagateGroupPipingClass(ThreeDEntity& group)
{
    const std::string key = pipingClassKey(group);
    std::cout << "Adding to " << key << std::endl;
    SpecSizeTables& tables = pipingClassSizeTables();
    // A reference into a std::map stays valid while member groups add keys.
    SpecSizeTable& table = tables[key];
    for (ThreeDEntity* member : listElements(group.getChildren())) {
        const EntityKind kind = member->getEntityKind();
        if (kind == EkOBJECT) {
            if (auto* object = dynamic_cast<Global3DEntity*>(member))
                addObject(*object, table);
        } else if (kind == EkGROUP) {
            // A member group looks up its own key; if that equals this group's key, both fill the
            // same table.
            propagateGroupPipingClass(*member);
        }
    }
}

bool dumpSpecificationSizes()
{
    bool allWritten = true;
    for (const auto& [key, table] : pipingClassSizeTables()) {
        std::cout << "Dump " << key << std::endl;
        // The key is already a bare file name: the dump stays in the working folder.
        ReplaceFile file(key + ".txt", true);
        std::ostream& out = file.out();
        // The classic locale keeps the decimal point and adds no digit grouping, so a comma in a
        // number cannot be mistaken for a field separator.
        out.imbue(std::locale::classic());
        for (const auto& entry : table)
            std::cout << "DumpA " << entry.first << std::endl;
        for (auto it = table.begin(); it != table.end();) {
            const auto range = table.equal_range(it->first);
            std::cout << "Dump " << it->first << std::endl;
            double min1 = 100000, min2 = 100000, max1 = 0, max2 = 0;
            double lastFirst = 0.0;
            // First and second sizes are reduced independently, so a line may pair values from
            // different components: (100, 50) and (80, 60) give minima 80,50 and maxima 100,60.
            for (auto e = range.first; e != range.second; ++e) {
                min1 = std::min(min1, e->second.first);
                max1 = std::max(max1, e->second.first);
                min2 = std::min(min2, e->second.second);
                max2 = std::max(max2, e->second.second);
                lastFirst = e->second.first;
            }
            out << it->first << "," << min1 << ",";
            if (lastFirst > 0)
                out << min2 << ",";
            out << "\n"
                << it->first << "," << max1 << ",";
            if (max1 > 0)
                out << max2 << ",";
            out << "\n";
            // Jumps past all entries of this key, so each key is written once.
            it = range.second;
        }
        if (!file.isOpen() || !file.commit()) {
            std::cout << "Dump " << key << ": could not write " << key << ".txt" << std::endl;
            allWritten = false;
        }
    }
    return allWritten;
}
