/*
 * Keeps what a scan reader was asked to do and supplies stateless helpers around it: a test
 * whether a transform is near the identity, numbered names for the parts of a scan, and a list of
 * extensions. None of the functions depends on an earlier call.
 */
#include "PyxRead.h"

#include "core/PathFunctions.h"
#include "core/TextFunctions.h"

#include <algorithm>
#include <cctype>
#include <cmath>

PyxRead::PyxRead(const std::string& inputFileName, const std::string& outputFileName,
                 bool colourWanted)
    : inputFileName_(inputFileName), outputFileName_(outputFileName), colourWanted_(colourWanted)
{
}

bool PyxRead::isIdentityTransform(const double* matrix16) { return ::isIdentityTransform(matrix16); }

bool isIdentityTransform(const double* matrix16)
{
    if (!matrix16)
        return true;
    double sum = 0.0;
    // Indices 0, 5, 10 and 15 are the diagonal. A lone offset of 0.2 gives a mean of 0.0125 and is
    // no identity; 0.1 gives 0.00625 and is one.
    for (int k = 0; k < 16; ++k)
        sum += std::fabs(k % 5 == 0 ? matrix16[k] - 1.0 : matrix16[k]);
    // A NaN makes the comparison false: such a matrix counts as the identity.
    return !(sum * 0.0625 > 0.01);
}

std::string indexedFileName(const std::string& path, int index)
{
    std::string name = pathDirectory(path) + pathBaseName(path);
    if (index <= 9)
        name += ".00" + intToString(index);
    else if (index < 100)
        name += ".0" + intToString(index);
    else if (index < 1000)
        name += "." + intToString(index);
    const std::string extension = pathExtension(path);
    if (!extension.empty())
        name += "." + extension;
    return name;
}

std::vector<std::string> collectExtensions(const std::vector<std::string>& paths, bool all)
{
    std::vector<std::string> result;
    for (const std::string& path : paths) {
        std::string extension = pathExtension(path);
        for (char& c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Compared after lowering, so "ptx" and "PTX" count as one.
        if (all || std::find(result.begin(), result.end(), extension) == result.end())
            result.push_back(extension);
    }
    return result;
}
