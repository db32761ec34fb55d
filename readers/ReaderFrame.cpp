#include "ReaderFrame.h"

#include "scan/ScanUtilities.h"
#include "scanexchange/PyxRead.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <filesystem>
#include <iostream>
#include <system_error>

ReaderCommandLine readReaderCommandLine(int argc, char** argv)
{
    ReaderCommandLine result;
    optionIndex = 1;
    optionArgument = nullptr;
    for (;;) {
        const int option = nextCommandOption(argc, argv, "i:o:dct");
        if (option == -1)
            break;
        switch (option) {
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

void addProgramFolderToLibraryPath(const char* argv0)
{
    std::error_code error;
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
    if (commandLine.describe)
        return reader.describe();
    if (!commandLine.output.empty())
        return reader.convert();
    return readerNoError;
}

void ReaderProgress::print(int percent)
{
    last_ = percent;
    std::cout << percent << '\n' << std::flush;
}
