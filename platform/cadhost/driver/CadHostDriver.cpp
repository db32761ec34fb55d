// Loads a plug-in or link library into the host stand-in, plays a script
// of host events and writes what the host saw as a transcript.
//
//   cadhost_driver LIBRARY SCRIPT TRANSCRIPT
//
// Script lines (one event each; '#' starts a comment):
//   main                      the plug-in's start-up
//   command NAME              an exported command, with an empty argument
//   call NAME                 an exported int function without arguments
//   datapoint VIEW X Y [CODE] a data point at the cursor
//   view VIEW WIDTH HEIGHT    the view's rectangle
//   menu INDEX ITEM           a menu selection
//   idle MILLISECONDS         runs the host's idle calls for that long
//   callbacks COUNT           registers COUNT callbacks with a link library
//   unload                    the host unloads the application
#include "platform/cadhost/CadHost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

unsigned char callbackTable[8 * 72];

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: cadhost_driver LIBRARY SCRIPT TRANSCRIPT\n";
        return 2;
    }
    cadHostReset();
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "cannot load " << argv[1] << ": " << dlerror() << "\n";
        return 1;
    }
    std::ifstream script(argv[2]);
    if (!script) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(script, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string event;
        in >> event;
        cadHostRecord("script: " + line);
        auto symbol = [&](const std::string& name) {
            void* s = dlsym(library, name.c_str());
            if (!s)
                cadHostRecord("missing " + name);
            return s;
        };
        if (event == "main") {
            if (void* s = symbol("MdlMain"))
                cadHostRecord("MdlMain " + std::to_string(reinterpret_cast<int (*)(int, char**)>(s)(0, nullptr)));
        } else if (event == "command") {
            std::string name;
            in >> name;
            if (void* s = symbol(name))
                reinterpret_cast<void (*)(const char*)>(s)("");
        } else if (event == "call") {
            std::string name;
            in >> name;
            if (void* s = symbol(name))
                cadHostRecord(name + " " + std::to_string(reinterpret_cast<int (*)()>(s)()));
        } else if (event == "datapoint") {
            int view = 0, code = 0;
            double x = 0, y = 0;
            in >> view >> x >> y >> code;
            cadHostDataPoint(view, x, y, code);
        } else if (event == "view") {
            int view = 0, width = 0, height = 0;
            in >> view >> width >> height;
            if (view >= 0 && view < 8 && width > 0 && height > 0)
                cadHost().views[view].viewRect = {0, 0, width - 1, height - 1};
        } else if (event == "menu") {
            in >> cadHost().selectedMenu >> cadHost().selectedItem;
            auto hook = cadHost().dialogHooks.find(8);
            if (hook != cadHost().dialogHooks.end())
                reinterpret_cast<int (*)(int)>(hook->second)(54);
        } else if (event == "idle") {
            int milliseconds = 0;
            in >> milliseconds;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            while (std::chrono::steady_clock::now() < end) {
                cadHostRunIdle();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else if (event == "callbacks") {
            int count = 0;
            in >> count;
            for (int k = 0; k < 8; ++k) {
                const int descriptor = 100 + k, function = 200 + k;
                std::memcpy(callbackTable + 72 * k + 64, &descriptor, 4);
                std::memcpy(callbackTable + 72 * k + 68, &function, 4);
            }
            if (void* s = symbol("setUpDLM"))
                reinterpret_cast<void* (*)(void*, int)>(s)(callbackTable, count);
        } else if (event == "unload") {
            auto hook = cadHost().systemFunctions.find(2);
            if (hook != cadHost().systemFunctions.end() && hook->second)
                cadHostRecord("unload " + std::to_string(reinterpret_cast<int (*)(int)>(hook->second)(0)));
        } else {
            std::cerr << argv[2] << ":" << lineNumber << ": unknown event " << event << "\n";
            return 1;
        }
    }
    std::ofstream out(argv[3], std::ios::trunc);
    out << cadHostTranscriptText();
    return out ? 0 : 1;
}
