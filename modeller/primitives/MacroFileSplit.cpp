/*
 * Keeps one shared record of the running export and moves its text stream from part file to part
 * file. Opening a part sets both the record's stream and the export state's pointer to it;
 * splitting clears both before the next part is opened.
 */
#include "MacroFileSplit.h"

#include "modeller/entities/PlantDesignExport.h"

#include <iostream>

BasicMacroFiles& basicMacroFiles()
{
    static BasicMacroFiles files;
    return files;
}

bool beginBasicMacroPart()
{
    BasicMacroFiles& f = basicMacroFiles();
    MacroExportState& state = macroExportState();
    const std::string number = std::to_string(f.macroCounter);
    const std::string path = f.home + "/" + f.exportName + "_" + number + ".bas";
    auto part = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    if (!part->is_open()) {
        // Nothing may go on into a closed file: the objects skip a missing
        // text stream.
        std::cout << "could not open the macro file " << path << std::endl;
        // With the part gone, later calls to splitBasicMacroFile return at once.
        f.part.reset();
        state.exportTextStream = nullptr;
        return false;
    }
    if (f.master)
        *f.master << "MbeSendKeyin \"macro " << f.home << '\\' << f.exportName << '_' << number << ".bas \"\n";
    f.startPosition = static_cast<std::streamoff>(part->tellp());
    // Each part is a new stream, so the precision has to be set again.
    part->precision(8);
    *part << "Sub main\n"
          << "Dim point As MbePoint, point2 As MbePoint\n"
          << "Dim endOfFilePos as Long\n";
    f.part = std::move(part);
    state.exportTextStream = f.part.get();
    return true;
}

void splitBasicMacroFile()
{
    BasicMacroFiles& f = basicMacroFiles();
    MacroExportState& state = macroExportState();
    if (!state.microStation || !f.part || !f.part->is_open() || state.exportTextStream != f.part.get())
        return;
    // Exactly 50000 bytes still stays in the part; 50001 starts the next.
    const std::streamoff size = static_cast<std::streamoff>(f.part->tellp()) - f.startPosition;
    if (size <= BasicMacroFiles::partLimit)
        return;
    *f.part << "End Sub\n";
    f.part->close();
    f.part.reset();
    state.exportTextStream = nullptr;
    // Raised before opening, since the number goes into the file name.
    ++f.macroCounter;
    beginBasicMacroPart();
}
