// DXF floor plans: any text, corrupt or cut, reads to a status without a GL
// context (the reader then takes list ids from its own counter).
#include "DXFDrawing.h"
#include "DXFReader.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static DXFReader* reader = [] {
        auto* r = new DXFReader;
        r->getCharsSet()->parseCharsSet();
        return r;
    }();
    static const std::string path = "/tmp/dxf_reader_fuzz_" + std::to_string(::getpid()) + ".dxf";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    DXFDrawing drawing(path.c_str(), 1.0f);
    reader->setDrawing(&drawing);
    if (reader->openFile(&drawing) == 0) reader->readFile(static_cast<int>(size & 1));
    reader->closeFile();
    std::remove(path.c_str());
    return 0;
}
