#pragma once

#include <string>
#include <vector>

// The base of every scan reader: one scan file in a maker's format becomes
// one simple-scan grid file (and a colour picture when colour is wanted), or
// is only described (its two sizes and whether it is registered). The reader
// programs answer with process exit codes; the built-in PTX reader answers
// with its own results.
class PyxRead {
public:
    PyxRead(const std::string& inputFileName, const std::string& outputFileName,
            bool colourWanted);

    virtual int convert() = 0;
    virtual int printRegistered() = 0;
    virtual int printSize() = 0;
    virtual int describe() = 0;

    std::string getInputFileName() const { return inputFileName_; }
    void setInputFileName(const std::string& name) { inputFileName_ = name; }
    std::string getOutputFileName() const { return outputFileName_; }
    bool wantsColour() const { return colourWanted_; }

    static bool isIdentityTransform(const double* matrix16);

protected:
    // Not deleted through the base: every reader lives in its own scope.
    ~PyxRead() = default;

private:
    std::string inputFileName_;
    std::string outputFileName_;
    bool colourWanted_;
};

// True when the row-major 4 x 4 matrix deviates from the identity by a mean
// absolute amount of 0.01 or less (a null matrix is the identity).
bool isIdentityTransform(const double* matrix16);

// The path with ".001" ... ".999" before its extension: the names of the
// parts of a multi-part scan. From 1000 on no number is inserted.
std::string indexedFileName(const std::string& path, int index);

// The lower-case extensions of the paths, in order; without `all` each
// extension once.
std::vector<std::string> collectExtensions(const std::vector<std::string>& paths, bool all);
