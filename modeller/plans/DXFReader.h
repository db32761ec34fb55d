#pragma once

// The one DXF reader of the program: reads an ASCII DXF floor plan into a
// DXFDrawing. Besides the reading state it owns the stroke font, the layer and
// line-type tables of the file last read and the two scan-site markers.
//
// Display-list ids come from the GL owner (the plan's widget), whose context
// must be current while reading: each block is compiled into a list as it is
// read. Without a GL owner the reader makes no GL call at all: ids come from
// a counter of its own and no list is compiled (used to check files).

#include "DXFDrawing.h"
#include "DXFStrokeFont.h"

#include <fstream>
#include <memory>
#include <string>

class DXFReader;

class DXFSiteMarkers {
public:
    explicit DXFSiteMarkers(DXFReader* r) : reader(r) {}
    void build();
    void call(int index) const;
    int listId(int index) const { return (index == 0 || index == 1) ? ids[index] : -67; }

private:
    DXFReader* reader;
    short count = 2;
    int ids[2] = {-67, -67};
};

class DXFReader {
public:
    DXFReader();
    ~DXFReader();
    DXFReader(const DXFReader&) = delete;
    DXFReader& operator=(const DXFReader&) = delete;

    void setGlOwner(DXFPlanWidget* owner) { glOwner = owner; }
    DXFPlanWidget* getGlOwner() const { return glOwner; }
    void setDrawing(DXFDrawing* d) { drawing = d; }
    DXFCharsSet* getCharsSet() { return charsSet.get(); }
    DXFSiteMarkers* getMarkers() { return markers.get(); }

    int openFile(DXFDrawing* d);
    int readFile(int swapBlackWhite);
    void closeFile();

    // The decoded colour of a DXF colour number: 0..255 index the palette,
    // a negative number (a layer switched off) uses its magnitude; returns
    // false (colour left alone) for any other number.
    static bool decodeColour(long number, int swapBlackWhite, FloatVector& colour);
    static FloatVector paletteEntry(int index);
    static int lineTypeIndex(const char* name);

    // Display-list ids: the GL owner's, or the reader's own counter.
    bool hasGLContext() const { return glOwner != nullptr; }
    int nextListId() const { return glOwner != nullptr ? glOwner->nextListId() : ownCounter + 1; }
    void bumpListCounter();
    int takeListId();

    void message(const char* text, int value) const { messageHook(text, value); }
    DXFMessageHook messageHook;

    const List<DXFLayer>& getLayers() const { return layers; }
    const List<DXFLType>& getLTypes() const { return lTypes; }
    int getLineNo() const { return lineNo; }

private:
    struct Flags {
        bool inHeader, cecolorPending, celtypePending, extmaxPending, extminPending, classPending, inTable,
            expectTableType, inLayerEntry, inLTypeEntry, inBlock, inBlockHeader, inEntities, line, point, circle,
            arc, text, insert, polyline, vertex, ellipse, lwpolyline, inObjects;
    };

    void resetState();
    bool readLine(std::string& out);
    int readPairs(int swapBlackWhite);
    int handlePair(int code, const char* value, int codeLine, int swap);
    int groupZero(const char* value, int codeLine);
    int fileMarker(const char* value);
    void sectionName(const char* value);
    void tableEntry(const char* value);
    int entityName(const char* value, int codeLine);
    int completeEntity();
    // The point just read as the current entity's own point (or the block's base).
    void setEntityPoint(const FloatVector& at);
    int completePolyline();
    int place(DXFEntity* e);
    int endBlock(bool asMarker);
    void openBlockList();
    void closeBlockList();
    DXFEntity* currentTemplate();
    bool entityContext() const;
    int blockPass() const { return blocksPass; }

    DXFDrawing* drawing = nullptr;
    DXFPlanWidget* glOwner = nullptr;
    std::unique_ptr<std::ifstream> input;
    std::unique_ptr<DXFCharsSet> charsSet;
    std::unique_ptr<DXFSiteMarkers> markers;
    int lineNo = 0;
    unsigned char endOfFile = 0;
    int colourByBlock = 0;
    int currentLineType = 0;
    Flags f{};
    bool expectSectionName = false;
    DXFEntity* current = nullptr;
    FloatVector point;
    FloatVector insertScale{1.0f, 1.0f, 1.0f};
    DXFLType lTypeTemplate;
    List<DXFLType> lTypes;
    DXFLayer layerTemplate;
    List<DXFLayer> layers;
    DXFBlock blockTemplate{-67};
    int insertBlockId = -67;
    DXFLine lineTemplate;
    DXFPoint pointTemplate;
    DXFCircle circleTemplate;
    DXFArc arcTemplate;
    DXFText textTemplate;
    DXFInsert insertTemplate;
    DXFPolyLine polyTemplate;
    DXFEllipse ellipseTemplate;

    int blocksPass = 0;
    std::streampos blocksStart{};
    int blocksStartLine = 0;
    int nextBlockId = 0;
    bool listOpen = false;
    int ownCounter = 0;
    int cutLines = 0;
    int swap = 0;
    std::string lineBuffer;
};
