/*
 * Carries one reader operation from the command line to its exit code: the words become a
 * ReaderCommandLine, the reader is called, and a failure ends as one line on standard error. The
 * reason travels beside the code in a note shared by the whole process, set by the readers and
 * refuseEmptyGrid, cleared before the call and read after it. This suits one operation at a time.
 */
#include "ReaderFrame.h"

#include "core/NativePath.h"
#include "scan/support/ScanUtilities.h"
#include "scanexchange/PyxRead.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string failureNote;

// What keeps the file from being read, or nothing when it opens.
std::string unreadableReason(const std::string& path)
{
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    // A folder opens for reading too; the maker's libraries then report
    // their own codes, where every program should say the same plain thing.
    struct stat info {};
    // When fstat fails the file counts as no folder, and the reason is left to the reader's note.
    const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    return folder ? std::strerror(EISDIR) : std::string();
}

std::string meaningOfCode(int code)
{
    switch (code) {
    case readerNoLibrary: return "no scanner-maker library to read it with";
    case readerImageSizeError: return "the scan has no points to convert";
    case readerDataError: return "the scanner-maker library cannot read its data";
    case readerCannotWrite: return "the grid file cannot be written";
    case readerOtherError: return "the scan cannot be read";
    default: return "the reader failed with code " + std::to_string(code);
    }
}

}  // namespace

void noteReaderFailure(const std::string& reason)
{
    failureNote = reason;
}

// With program "elvetta", input "a.ptz" and reason "cannot open: a.ptz" the line is "elvetta:
// a.ptz: cannot open". For readerCannotWrite the grid is named first and the scan follows in
// brackets.
std::string readerFailureLine(const std::string& program, int code, const std::string& input,
                              const std::string& output, const std::string& reason)
{
    const std::string& file = code == readerCannotWrite ? output : input;
    std::string why = reason.empty() ? meaningOfCode(code) : reason;
    // The libraries often end their text with the path they were given.
    for (const std::string& tail : {": " + file, " " + file, ": '" + file + "'"})
        if (why.size() > tail.size() && why.ends_with(tail)) {
            // The form with the colon is tried first: the plain one matches the same text and
            // would leave the colon behind.
            why.resize(why.size() - tail.size());
            break;
        }
    std::string line = program.empty() ? std::string() : program + ": ";
    line += file + ": " + why;
    if (code == readerCannotWrite && !input.empty())
        line += " (converting " + input + ")";
    return line;
}

ReaderCommandLine readReaderCommandLine(int argc, char** argv)
{
    ReaderCommandLine result;
    if (argc > 0 && argv[0])
        result.program = std::filesystem::path(argv[0]).filename().string();
    // The option reader keeps its place in these globals, so they are set back before the words
    // are read.
    optionIndex = 1;
    optionArgument = nullptr;
    for (;;) {
        // Kept before the call, which may move optionIndex on, so that an unknown option can be
        // named.
        const char* word = optionIndex < argc ? argv[optionIndex] : nullptr;
        const int option = nextCommandOption(argc, argv, "i:o:dct");
        if (option == -1)
            break;
        switch (option) {
        case 0:
            // Plain words and a lone "-" are passed over without being told.
            if (word && word[0] == '-' && word[1] != '\0')
                result.unknownOptions.emplace_back(word);
            break;
        case 'c':
            result.colour = true;
            break;
        case 'd':
            result.describe = true;
            break;
        case 't':
            result.test = true;
            break;
        case 'i':
            if (optionArgument)
                result.input = optionArgument;
            break;
        case 'o':
            if (optionArgument)
                result.output = optionArgument;
            break;
        // Without a step by hand the loop would meet the same word for ever.
        case '?':
            // The option reader answers '?' without moving past the word.
            ++optionIndex;
            break;
        default:
            break;
        }
    }
    return result;
}

bool refuseEmptyGrid(int64_t lines, int64_t pointsPerLine)
{
    // Negative counts are refused like zero. One empty side is enough: 0 and 4 give "the scan has
    // 0 lines of 4 points, no points to convert".
    if (lines > 0 && pointsPerLine > 0)
        return false;
    noteReaderFailure("the scan has " + std::to_string(lines) + " lines of " + std::to_string(pointsPerLine) +
                      " points, no points to convert");
    return true;
}

void reportUnknownOptions(const ReaderCommandLine& commandLine)
{
    const std::string prefix = commandLine.program.empty() ? std::string() : commandLine.program + ": ";
    for (const std::string& word : commandLine.unknownOptions)
        std::cerr << prefix << "unknown option " << word << " passed over (options: -i scan, -o grid, -d, -c, -t)\n";
    std::cerr << std::flush;
}

int refuseInputAlone(const ReaderCommandLine& commandLine)
{
    // readerOtherError makes the line name the input, so the empty output path is not printed.
    std::cerr << readerFailureLine(commandLine.program, readerOtherError, commandLine.input, std::string(),
                                   "nothing to do: give -o and a grid path to convert it, or -d to describe it")
              << std::endl;
    return readerOtherError;
}

void addProgramFolderToLibraryPath(const char* argv0)
{
    std::error_code error;
    // The error_code form reports a failed lookup instead of throwing, and the result decides
    // whether argv0 is tried.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error && argv0 && *argv0)
        program = std::filesystem::absolute(std::filesystem::path(argv0), error);
    if (error || program.empty())
        return;
    const std::filesystem::path folder = program.parent_path();
    if (!folder.empty())
        QCoreApplication::addLibraryPath(QFile::decodeName(QByteArray::fromStdString(folder.string())));
}

int runReaderOperation(PyxRead& reader, const ReaderCommandLine& commandLine)
{
    // A note left by an earlier operation must not explain this one.
    failureNote.clear();
    int code = readerNoError;
    if (commandLine.describe)
        code = reader.describe();
    else if (!commandLine.output.empty())
        code = reader.convert();
    if (code != readerNoError) {
        // A file that does not even open says so, whatever the library made
        // of it.
        std::string reason = code == readerCannotWrite ? std::string() : unreadableReason(commandLine.input);
        // The system's own reason goes before the reader's note. With neither, the reason stays
        // empty and readerFailureLine falls back on the meaning of the code.
        if (reason.empty())
            reason = failureNote;
        // Flushed first, so that progress already printed comes before the failure line where both
        // streams share a terminal.
        std::cout << std::flush;
        std::cerr << readerFailureLine(commandLine.program, code, commandLine.input, commandLine.output, reason)
                  << std::endl;
    }
    return code;
}

void ReaderProgress::print(int percent)
{
    // Remembered so that report prints a percentage once while it stays the same. A grid of 2
    // lines of 3 points, started from 0, prints 16, 33, 50, 66 and 83; 100 is not reached, as the
    // last point counts 5 of 6.
    last_ = percent;
    std::cout << percent << '\n'
              << std::flush;
}
