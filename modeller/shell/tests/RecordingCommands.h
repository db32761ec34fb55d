#pragma once
// A command object that records which handler each command reached.

#include "PyxFunctionality.h"

#include <string>
#include <vector>

struct HandlerCall {
    std::string handler;
    double value;
    int codeB, codeC, codeD;
    std::string first, second;
};

class RecordingCommands : public PyxFunctionality {
public:
    std::vector<HandlerCall> calls;
    int answer = 0;
    unionType item{nullptr};

#define PYX_HANDLER(name)                                               \
    int name(unionType value, int codeB, int codeC, int codeD) override \
    {                                                                   \
        calls.push_back({#name, value.d, codeB, codeC, codeD, {}, {}}); \
        return answer;                                                  \
    }
#include "PyxHandlers.def"
#undef PYX_HANDLER

    int fileSelect(std::string first, std::string fileName) override
    {
        calls.push_back({"fileSelect", 0, 0, 0, 0, first, fileName});
        return answer;
    }
    int addNewModel() override { return record("addNewModel"); }
    int exportModelReport() override { return record("exportModelReport"); }
    int exportTargetReport() override { return record("exportTargetReport"); }
    int openModelWindow(const std::string& path) override
    {
        calls.push_back({"openModelWindow", 0, 0, 0, 0, {}, path});
        return answer;
    }
    int getGlobalVariable(unionType* out, int codeB, int, int) override
    {
        if (codeB != 2)
            return 1;
        *out = item;
        return 0;
    }

private:
    int record(const char* name)
    {
        calls.push_back({name, 0, 0, 0, 0, {}, {}});
        return answer;
    }
};
