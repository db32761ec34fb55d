#pragma once
// Nominal size texts of the catalogues: "2", "3/4", "1 1/2", and the
// composite sizes of reducers and tees ("6 x 4", "6 x 6 x 4").

#include <string>
#include <vector>

// Reads a whole number W, a fraction N/D, or W, one blank and N/D as
// W + N/D; the fraction counts only when D is above 0.000001. False, with
// `value` untouched, for more than two blank-separated words and for two
// words whose second holds no "/". Every text read is remembered, so a text
// is parsed once in the life of the program (GUI thread only).
bool fractionStringToDouble(const std::string& text, double* value);

// The order of size texts in a standards table. Composite sizes compare part
// by part, after the single size of their first part ("6" < "6 x 4" <
// "6 x 6"); a text that reads as no finite number, in any of its parts,
// comes after every size that does.
struct NominalSizeKey {
    bool unreadable = false;
    std::vector<double> parts;

    bool operator<(const NominalSizeKey& other) const;
};

NominalSizeKey nominalSizeKey(const std::string& text);
