/*
 * Turns the text of a pipe list into plain entries, and the entries into pipe objects under a
 * node. The reader loads the whole file first, hands the text to the parser, and builds pipes only
 * from what comes back, so the parser touches neither files nor the model. The shift set by an
 * offset line lives inside one parse and does not carry over to the next file.
 */
#include "PipeListImport.h"

#include "core/NativeFile.h"
#include "core/TextFunctions.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/tools3d/SurveyImport.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QByteArray>
#include <QFile>

#include <cmath>

std::vector<PipeListEntry> parsePipeList(const std::string& text)
{
    std::vector<PipeListEntry> pipes;
    Vector offset;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> fields = surveyLineFields(text.substr(start, end - start));
        // Indexes the fields unchecked, so it may be called only after the size tests below have
        // passed.
        auto value = [&](std::size_t i) { return cLocaleStrtod(fields[i].c_str()); };
        if (!fields.empty() && fields[0] == "Pipe" && fields.size() >= 8) {
            PipeListEntry pipe;
            // The text lines "Offset 1 0 0" and "Pipe 0 0 0 5 0 0 0.1" give one entry named
            // "Pipe1", from (1,0,0) to (6,0,0).
            pipe.name = "Pipe" + std::to_string(lineNumber);
            pipe.start = Vector(value(1), value(2), value(3)) + offset;
            pipe.end = Vector(value(4), value(5), value(6)) + offset;
            pipe.radius = value(7);
            pipes.push_back(std::move(pipe));
        } else if (!fields.empty() && fields[0] == "Offset" && fields.size() >= 4) {
            // Replaces the previous offset and does not add to it; pipes already read keep theirs.
            offset = Vector(value(1), value(2), value(3));
        }
        ++lineNumber;
        // On a last line without a newline end is the text's size, so this steps past it and ends
        // the loop.
        start = end + 1;
    }
    return pipes;
}

int readPipeList(const char* fileName, RotVkNode* node)
{
    if (fileName == nullptr) return -1;
    QFile file;
    if (!openNativeFile(file, fileName, QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = file.readAll();
    file.close();
    // Without a node a readable file still answers 1, with nothing built.
    if (node == nullptr) return 1;
    for (const PipeListEntry& entry : parsePipeList(std::string(bytes.constData(), std::size_t(bytes.size())))) {
        const bool finite = std::isfinite(entry.radius) && std::isfinite(entry.start.x) &&
                            std::isfinite(entry.start.y) && std::isfinite(entry.start.z) &&
                            std::isfinite(entry.end.x) && std::isfinite(entry.end.y) && std::isfinite(entry.end.z);
        if (!finite) continue;
        auto* pipe = new PipeObject(entry.start, entry.end, entry.radius, node);
        // A pipe the kernel could not build (no length, no radius) stays out
        // of the model; the failure is in the run log.
        if (pipe->getBody() == nullptr) {
            delete pipe;
            continue;
        }
        pipe->setName(entry.name.c_str());
        if (threeDrawClass_c* window = node->getWindow())
            window->addObjectToNode(pipe, node, nullptr);
        else
            node->addObject(pipe, nullptr, 1);
    }
    return 1;
}

int readPipeListFile(const char* fileName, RotVkNode* node) { return readPipeList(fileName, node); }
