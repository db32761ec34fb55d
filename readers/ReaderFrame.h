#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PyxRead;

// What the four reader programs share: the command line, the order in
// which it is acted on, the progress lines and the exit codes.

// Exit codes of the reader programs, as the scan processor reads them.
enum ReaderCode : int {
    readerNoError = 0,
    readerNoLibrary = 1,
    readerImageSizeError = 2,
    readerDataError = 3,
    readerCannotWrite = 5,
    readerOtherError = 7
};

struct ReaderCommandLine {
    // The program's own name (the last part of its first argument).
    std::string program;
    std::string input;
    std::string output;
    bool colour = false;
    bool describe = false;
    bool test = false;
    // Words that begin with "-" and name no option: passed over, and told
    // on standard error so that a mistyped option is not silently lost.
    std::vector<std::string> unknownOptions;
};

// Reads the options "i:o:dct" with the scan library's option reader. An
// "-i" or "-o" that is the last word has no value and counts as absent; a
// word beginning with "?" is passed over.
ReaderCommandLine readReaderCommandLine(int argc, char** argv);

// Lets Qt find its plug-ins (the JPEG writer) beside the program: the folder
// of the running executable, never the current directory, which is the
// user's and may hold anything.
void addProgramFolderToLibraryPath(const char* argv0);

// Describe when asked, else convert when there is an output path, else 0.
// A failure ends with one line on standard error naming the file and the
// reason (standard output stays the scan processor's: progress and sizes).
int runReaderOperation(PyxRead& reader, const ReaderCommandLine& commandLine);

// Why the operation under way failed, as the reader knows it (a library's
// exception text, a refused header); the last note wins. Without a note the
// exit code's own meaning is printed.
void noteReaderFailure(const std::string& reason);
// The line printed for a failed operation: "<program>: <file>: <reason>".
// The file is the scan, or the grid when the grid could not be written; a
// reason that already ends with the file's name does not repeat it.
std::string readerFailureLine(const std::string& program, int code, const std::string& input,
                              const std::string& output, const std::string& reason);

// The progress lines: the integer percentage of the points handled, printed
// and flushed when it changes.
class ReaderProgress {
public:
    // calder, dunmore and elvetta start from 0 (so never print 0); brisant
    // from -1.
    explicit ReaderProgress(int lastPrinted) : last_(lastPrinted) {}
    void reset(int lastPrinted) { last_ = lastPrinted; }
    // Nothing when the grid is empty.
    void report(int64_t line, int64_t point, int64_t lines, int64_t pointsPerLine)
    {
        const double total = double(lines) * double(pointsPerLine);
        if (total <= 0.0)
            return;
        const double value = 100.0 * (double(line) * double(pointsPerLine) + double(point)) / total;
        const int percent = int(value);
        if (percent != last_)
            print(percent);
    }
    int lastPrinted() const { return last_; }

private:
    void print(int percent);
    int last_;
};

// True, with the reason noted, when a grid of these sizes holds no point.
// Such a scan is refused before the grid file is opened: an empty grid would
// replace an older grid of that name, and the scan processor would take it
// for a converted scan.
bool refuseEmptyGrid(int64_t lines, int64_t pointsPerLine);

// Tells each unknown option on standard error.
void reportUnknownOptions(const ReaderCommandLine& commandLine);
// An input with neither an output nor "-d" asks for nothing: a caller that
// forgot one word would otherwise take the silent 0 for a converted scan.
// Says so on standard error and answers the failure code.
int refuseInputAlone(const ReaderCommandLine& commandLine);

// main of every reader program: steps of the frame around one reader.
template <class Reader>
int readerMain(int argc, char** argv, void (*test)() = nullptr)
{
    addProgramFolderToLibraryPath(argc > 0 ? argv[0] : nullptr);
    const ReaderCommandLine commandLine = readReaderCommandLine(argc, argv);
    reportUnknownOptions(commandLine);
    if (commandLine.test) {
        if (test)
            test();
        return readerNoError;
    }
    if (commandLine.input.empty())
        return readerNoError;
    if (!commandLine.describe && commandLine.output.empty())
        return refuseInputAlone(commandLine);
    Reader reader(commandLine.input, commandLine.output, commandLine.colour);
    return runReaderOperation(reader, commandLine);
}
