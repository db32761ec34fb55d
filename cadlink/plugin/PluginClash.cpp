/*
 * Turns design elements into numbered object lists and hands them to the link client for clash and
 * demolish runs. A command first settles which levels or selected elements take part, then resets
 * the colour table, origin and lists, and then walks the elements. Each element becomes one list,
 * made of meshed surfaces, faceted solids or plain outlines, with a name sent under the same
 * number. The current colour, mesh tolerance, nesting depth and clash mode are file-wide state
 * shared by these steps, so only one element can be built at a time.
 */
#include "Plugin.h"

#include "cadlink/LinkClashList.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int clashMode = 0;
bool clashNamesWanted = true;
// Row 0 holds the low corner and row 1 the high corner, in the same scaled units as the vertices;
// read only in mode 4.
double clashLimitBox[2][3] = {};

namespace {

int primitiveCode = 2;
int meshTolerance = 100;
// Nesting level of addElementToClashList: -1 when idle, 0 while a top-level element is handled.
// Each return path there must lower it again, or later cells would no longer count as top level.
int depth = -1;
bool surfaceFlag = false;
bool abortSeen = false;
int spinner = 0;
float red[256], green[256], blue[256];
// Colour given to the next primitive. It carries over from one element to the next until something
// sets it.
float current[3] = {0, 0, 0};

// Colour index c is entry c + 1; -1 is the level's colour.
void setColourIndex(int colour, int level, bool byLevel = true)
{
    if (colour == -1 && byLevel)
        colour = mdlLevel_getElementColor(level);
    // Colour 3 reads entry 4. A -1 that was not resolved through the level reads entry 0.
    const int entry = colour + 1;
    if (entry < 0 || entry > 255)
        return;  // index 255 has no entry after the shift: the colour stays
    current[0] = red[entry];
    current[1] = green[entry];
    current[2] = blue[entry];
}

// Must run before colours are looked up, since the tables start as zeros; commonStart does this
// for each run. Bytes 0 to 255 become 0.0 to 1.0.
void readColourTable()
{
    unsigned char table[256][3];
    mdlColor_getColorTable(table);
    for (int i = 0; i < 256; ++i) {
        red[i] = table[i][0] / 255.0f;
        green[i] = table[i][1] / 255.0f;
        blue[i] = table[i][2] / 255.0f;
    }
}

// Demolish runs (mode 5) send no names, and an empty name is dropped so that the caller can try
// another source later.
void sendName(unsigned number, const std::string& name)
{
    if (clashNamesWanted && clashMode != 5 && !name.empty())
        setClashName(number, name.c_str());
}

// Divides design units by the units per metre, the same scaling commonStart applies to the global
// origin, so the two must change together.
void vertex(const DPoint3d& p, double scale) { clVertex3d(p.x / scale, p.y / scale, p.z / scale); }

void meshSurfaceElement(const HostElement& element)
{
    // Colour 0 changes nothing here: the surface takes whatever colour the caller left current.
    if (element.colour == -1 || element.colour > 0)
        setColourIndex(element.colour, element.level);
    const double scale = uorsPerMetre(nullptr);
    int rows = 0, columns = 0;
    const DPoint3d* points = nullptr;
    if (mdlBspline_meshSurface(&element, meshTolerance, &rows, &columns, &points) != 0)
        return;
    // The box test uses the mesh's extents, not its facets, so a surface whose extents reach into
    // the box is kept whole. Touching the box counts as overlap. An empty mesh keeps the 1e300
    // starting values and is rejected.
    if (clashMode == 4) {
        // Only what overlaps the limit box goes on the list.
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        for (int i = 0; i < rows * columns; ++i) {
            const double p[3] = {points[i].x / scale, points[i].y / scale, points[i].z / scale};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::fmin(lo[a], p[a]);
                hi[a] = std::fmax(hi[a], p[a]);
            }
        }
        for (int a = 0; a < 3; ++a)
            if (hi[a] < clashLimitBox[0][a] || lo[a] > clashLimitBox[1][a])
                return;
    }
    // Points are stored row by row, and the four corners are sent in order round each cell of the
    // grid. A mesh of 3 rows by 4 columns gives 2 x 3 = 6 quads; a single row or column gives
    // none.
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j + 1 < columns; ++j) {
            clBegin(primitiveCode);
            clColor3f(current[0], current[1], current[2]);
            vertex(points[i * columns + j], scale);
            vertex(points[i * columns + j + 1], scale);
            vertex(points[(i + 1) * columns + j + 1], scale);
            vertex(points[(i + 1) * columns + j], scale);
            clEnd();
        }
}

void facetSolidElement(const HostElement& element)
{
    const double scale = uorsPerMetre(nullptr);
    int triangles = 0;
    const int* facets = nullptr;
    const DPoint3d* points = nullptr;
    if (mdlKISolid_facetBody(&element, &triangles, &facets, &points) != 0)
        return;
    const int n = int(element.facetPoints.size());
    for (int t = 0; t < triangles; ++t) {
        clBegin(primitiveCode);
        clColor3f(current[0], current[1], current[2]);
        for (int k = 0; k < 3; ++k) {
            // Facet indices count from 1 and may be negative, so the sign is dropped before the
            // shift: -7 refers to point 6. A 0 becomes -1 and is skipped, as is an index beyond
            // the element's facet points.
            const int index = std::abs(facets[3 * t + k]) - 1;
            if (index >= 0 && index < n)
                vertex(points[index], scale);
        }
        clEnd();
    }
}

// Whether the cell holds a component of one of the types; the first
// coloured component's colour is the one found.
bool findComponentTypes(const HostElement& cell, const int* types, int count, bool* colourFound, int limit,
                        int level = 0)
{
    bool found = false;
    // Only the first part of each visited cell is looked at for a colour. Passing *colourFound as
    // true turns this side effect off and leaves a pure type search.
    if (!*colourFound && !cell.parts.empty() && (cell.parts[0].colour == -1 || cell.parts[0].colour > 0)) {
        *colourFound = true;
        setColourIndex(cell.parts[0].colour, cell.parts[0].level);
    }
    for (const HostElement& part : cell.parts) {
        if (part.typeNumber != 2) {
            // The search does not stop at the first match, so nested cells after it are still
            // visited and can supply the colour.
            for (int i = 0; i < count; ++i)
                found |= part.typeNumber == types[i];
        } else if (limit < 0 || level < limit) {
            found |= findComponentTypes(part, types, count, colourFound, limit, level + 1);
        }
    }
    return found;
}

void addLinear(const HostElement& element)
{
    const double scale = uorsPerMetre(nullptr);
    // The buffer is static and shared between calls; its size must match the limit passed to
    // mdlLinear_extract.
    static DPoint3d points[5000];
    int count = 0;
    if (mdlLinear_extract(points, &count, &element, 5000) != 0)
        return;
    clBegin(element.typeNumber == 3 ? 2 : 9);
    clColor3f(current[0], current[1], current[2]);
    for (int i = 0; i < count; ++i)
        vertex(points[i], scale);
    clEnd();
}

std::string activeFileName()
{
    char name[512];
    mdlModelRef_getFileName(name, sizeof name);
    return name;
}

}  // namespace

std::string designBaseName(const std::string& path)
{
    const std::size_t lastDot = path.rfind('.');
    if (lastDot == std::string::npos)
        return path;
    // Searching back from the last dot and then forward to the first dot drops all extensions:
    // "C:\jobs\plant.v2.dgn" gives "plant". A path without a dot comes back whole, directories
    // included.
    const std::size_t slash = path.rfind('\\', lastDot);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t end = path.find('.', start);
    return path.substr(start, end - start);
}

std::string elementFileName(const std::string& path, unsigned type, unsigned position)
{
    char text[600];
    // The two zeros are literal text, not padding: plant.dgn with type 2 at position 4096 gives
    // "plant.002_4096", and type 18 gives "plant.0018_4096".
    std::snprintf(text, sizeof text, "%s.00%u_%u", designBaseName(path).c_str(), type, position);
    return text;
}

// On failure the three outputs are left untouched, so callers set them beforehand.
bool elementLinkIds(const HostElement& element, int* first, int* kind, int* key)
{
    struct Ids {
        int key = 0, kind = 0;
        std::vector<std::int32_t> values;
    } ids;
    auto handler = [](const unsigned char* linkage, void* argument) -> int {
        auto* out = static_cast<Ids*>(argument);
        std::uint16_t id = 0;
        std::int32_t value = 0;
        // The id is read from bytes 2 and 3 and the value from bytes 4 to 7. Copying avoids
        // relying on the linkage's alignment.
        std::memcpy(&id, linkage + 2, 2);
        std::memcpy(&value, linkage + 4, 4);
        // Later linkages override earlier ones. Ids 3, 5, 6 and 8 set both key and kind, while 21,
        // 22 and 1000 put kind back to 0, which makes elementLinkName return an empty name. Other
        // ids add to the value list, of which only the first entry is used.
        if (id == 5 || id == 3 || id == 6 || id == 8) {
            out->key = value;
            out->kind = id;
        } else if (id == 21) {
            out->key = value;
            out->kind = 0;
        } else if (id == 22 || id == 1000) {
            out->kind = 0;
        } else if (out->values.size() < 8) {
            out->values.push_back(value);
        }
        return 0;
    };
    if (mdlLinkage_extractFromElement(&element, handler, &ids) != 0)
        return false;
    *first = ids.values.empty() ? 0 : ids.values[0];
    *kind = ids.kind;
    *key = ids.key;
    return true;
}

std::string elementLinkName(const HostElement& element)
{
    int first = 0, kind = 0, key = 0;
    if (!elementLinkIds(element, &first, &kind, &key) || kind == 0)
        return "";
    char text[64];
    // A first value of 12 with kind 5 and key 340 gives "12.5_340".
    std::snprintf(text, sizeof text, "%d.%d_%d", first, kind, key);
    return text;
}

bool isClashableElement(const HostElement& e)
{
    // This filter applies to top-level elements. Types 3 and 6 are not accepted alone, but can
    // still be drawn as parts of a cell.
    return e.typeNumber == 2 || e.typeNumber == 18 || e.typeNumber == 19 || e.typeNumber == 23;
}

void addElementToClashList(const HostElement& element, int filePosition, unsigned number, const char* fileName)
{
    ++depth;
    const double s = uorsPerMetre(nullptr);
    // The tolerance is in design units: with 1000 units per metre, resolution 0 gives 500 and
    // resolution 1 gives 30. Any other setting keeps the tolerance already held.
    if (optionsResolution == 0)
        meshTolerance = static_cast<int>(s * 0.5);
    else if (optionsResolution == 1)
        meshTolerance = static_cast<int>(s * 0.03);
    const std::string file = fileName ? fileName : activeFileName();
    if (element.typeNumber == 2) {
        // Decided once for the whole cell tree, so a surface in one nested cell also suppresses
        // the outlines in its sibling cells.
        if (depth == 0) {
            const int types[] = {18, 19, 22, 23, 38, 105};
            bool colourFound = true;  // the colour is not wanted here
            surfaceFlag = findComponentTypes(element, types, 6, &colourFound, -1);
        }
        std::string name = elementLinkName(element);
        sendName(number, name);
        const int solids[] = {38, 105};
        bool solidColourFound = false;
        bool direct = false;
        for (const HostElement& part : element.parts)
            direct |= part.typeNumber == 38 || part.typeNumber == 105;
        // A cell with solids as direct parts is built from those solids alone; its other parts are
        // not visited.
        if (direct) {
            findComponentTypes(element, solids, 2, &solidColourFound, 0);
            // Without this, a cell with no colour of its own would take the colour left over from
            // the previous element.
            if (!solidColourFound)
                current[0] = current[1] = current[2] = -1;
            for (const HostElement& part : element.parts)
                if (part.typeNumber == 38 || part.typeNumber == 105)
                    facetSolidElement(part);
            --depth;
            return;
        }
        for (const HostElement& part : element.parts) {
            if (part.colour == -1 || part.colour > 0)
                setColourIndex(part.colour, part.level);
            switch (part.typeNumber) {
            // Nested cells go into the same list under the same object number.
            case 2: addElementToClashList(part, filePosition, number, fileName); break;
            case 18:
            case 19:
            case 23: meshSurfaceElement(part); break;
            // A part of type 22 can name the cell when the cell has no link name; the first one
            // that yields a name wins.
            case 22:
                if (name.empty()) {
                    name = elementLinkName(part);
                    sendName(number, name);
                }
                break;
            case 3:
            case 6:
                // Outlines are drawn only when the top-level cell holds none of the six types
                // searched for above.
                if (!surfaceFlag)
                    addLinear(part);
                break;
            default: break;
            }
        }
        if (name.empty())
            sendName(number, elementFileName(file, 2, unsigned(filePosition)));
    } else {
        std::string name = elementLinkName(element);
        if (name.empty())
            name = elementFileName(file, unsigned(element.typeNumber), unsigned(filePosition));
        sendName(number, name);
        if (element.typeNumber == 18 || element.typeNumber == 19 || element.typeNumber == 23) {
            if (element.colour == -1 || element.colour > 0)
                setColourIndex(element.colour, element.level);
            meshSurfaceElement(element);
        }
    }
    --depth;
}

void facetSolidForList(const HostElement& element) { facetSolidElement(element); }

void setClashColourIndex(int colour, int level, bool byLevel) { setColourIndex(colour, level, byLevel); }

int sendClashBatch()
{
    // Modes 2 and 4 share a route. With no mode set nothing is sent and the result is 0.
    switch (clashMode) {
    case 1: return serverObjectsSync();
    case 2:
    case 4: return serverAddClashSync();
    case 3: return serverObjectsBubbleSync();
    case 5: return serverAddDemolishSync();
    default: return 0;
    }
}

void addElementWithFlush(const HostElement& element, int* objectCount, const char* fileName, int filePosition)
{
    // Numbers start at 1 when the caller's count starts at 0. Both attempts below use the same
    // number, so a retried object keeps its identity.
    const int number = ++*objectCount;
    auto add = [&] {
        clNewList(number);
        clMaxMin3d(-100, -100, -100);
        clMaxMin3d(100, 100, 100);
        addElementToClashList(element, filePosition, unsigned(number), fileName);
        clEndList();
    };
    add();
    // The order matters: the unfinished object is taken off first so that the batch sent holds
    // only complete objects, and the list is emptied before the object is built again.
    if (memoryOverFlowIsImminent()) {
        // The object goes into the next batch, whole.
        clRemoveLastList();
        sendClashBatch();
        resetCL();
        add();
    }
}

void addReferenceModels(int clashType, int* objectCount)
{
    // Type 0 means that no references take part, and the current list is left alone.
    if (clashType == 0)
        return;
    clashCommonStart();
    for (int r = 0; r < mdlRefFile_count(); ++r) {
        const HostReference* reference = mdlRefFile_get(r);
        if (!reference || !reference->displayed)
            continue;
        resetCL();
        for (const HostElement& e : reference->elements) {
            // An abort ends the element loop, but what was gathered for this reference is still
            // sent below.
            if (scanProgressCheck())
                break;
            if (!isClashableElement(e))
                continue;
            // meshSurfaceElement skips colour 0, so it is set here; otherwise such an element
            // would keep the previous element's colour.
            setColourIndex(e.colour, e.level, false);
            addElementWithFlush(e, objectCount, reference->fileName.c_str(), e.filePosition);
        }
        serverAddClashSync();
    }
}

bool hiddenLevelsFound(int view)
{
    for (int i = 0; i < mdlScan_count(); ++i) {
        const HostElement* e = mdlElmdscr_read(i);
        if (e && isClashableElement(*e) && !mdlView_getLevelDisplay(view, e->level))
            return true;
    }
    return false;
}

bool scanProgressCheck()
{
    // Once an abort is seen it stays in force for later calls, without asking the host again,
    // until resetClashState.
    if (abortSeen)
        return true;
    static const char marks[] = {'/', '-', '\\', '|'};
    const char text[2] = {marks[spinner++ % 4], '\0'};
    mdlOutput_prompt(text);
    if (mdlSystem_abortRequested()) {
        abortSeen = true;
        return true;
    }
    return false;
}

void resetClashState()
{
    clashMode = 0;
    clashNamesWanted = true;
    // This value holds only until the next commonStart, which sets 9.
    primitiveCode = 2;
    meshTolerance = 100;
    depth = -1;
    abortSeen = false;
    spinner = 0;
    std::memset(clashLimitBox, 0, sizeof clashLimitBox);
}

namespace {

std::int32_t levelView()
{
    std::int32_t v = 0;
    std::memcpy(&v, statedataP + kHostStateLevelView, 4);
    return v;
}

void commonStart()
{
    primitiveCode = 9;
    readColourTable();
    const DPoint3d origin = linkGlobalOrigin();
    const double s = uorsPerMetre(nullptr);
    // The origin is scaled like the vertices and set before any list is built.
    setGlobalOriginInMetres(origin.x / s, origin.y / s, origin.z / s);
    resetCL();
}

void clearLists(bool demolish)
{
    clashNamesWanted = true;
    if (demolish) {
        // A demolish run leaves the clash list and its names in place.
        clearDemolishList();
    } else {
        clearClashList();
        clearClashNames();
    }
    setClashFileName(activeFileName().c_str());
}

// One object per element, each sent on its own.
void sendOne(const HostElement& element, unsigned number, bool demolish)
{
    // Building, sending and emptying happen per element, so the list never holds more than one
    // object and the overflow retry of addElementWithFlush is not used.
    clNewList(int(number));
    clMaxMin3d(-100, -100, -100);
    clMaxMin3d(100, 100, 100);
    const char* tcbName = reinterpret_cast<const char*>(tcbP + kHostTcbFileName);
    addElementToClashList(element, element.filePosition, number, tcbName);
    clEndList();
    if (demolish)
        serverAddDemolishSync();
    else
        serverAddClashSync();
    resetCL();
}

int allElements(int allLevels, bool demolish)
{
    int quick = clashMode == 4 ? 1 : 0;
    if (!allLevels && hiddenLevelsFound(levelView())) {
        const int answer = mdlDialog_openMessageBox(
            -121,
            demolish ? "Warning, Hidden Level/s found. Only demolish points on the levels that are shown?"
                     : "Warning, Hidden Level/s found. Only clash the levels that are shown (Quick Clash)?",
            3);
        // Answer 6 keeps to the shown levels as a quick clash, and 7 takes all levels. Any other
        // answer cancels before the lists are cleared.
        if (answer == 6) {
            quick = 1;
        } else if (answer == 7) {
            quick = 0;
            allLevels = 1;
        } else {
            return 0;
        }
    }
    setQuickClash(quick);
    int clashType = 0;
    // The clash type is not asked for when quick came from the answer above; it then stays 0 and
    // references are left out. In mode 4 it is still asked for. A type of -1 cancels, again before
    // the lists are cleared.
    if (!(quick && clashMode != 4)) {
        getClashType(&clashType);
        if (clashType == -1)
            return 0;
    }
    commonStart();
    clearLists(demolish);
    unsigned number = 0;
    for (int i = 0; i < mdlScan_count(); ++i) {
        const HostElement* e = mdlElmdscr_read(i);
        if (!e || !isClashableElement(*e) || (!allLevels && !mdlView_getLevelDisplay(levelView(), e->level)))
            continue;
        // Numbers go up only for elements that pass the filters, so they run on without gaps.
        sendOne(*e, ++number, demolish);
    }
    mdlOutput_printf(2, "Processing Complete");
    int objects = 0;
    addReferenceModels(clashType, &objects);
    if (!demolish)
        serverClashList();
    return 1;
}

void withSelection(int allLevels, bool demolish)
{
    if (!mdlSelect_isActive()) {
        allElements(allLevels, demolish);
        return;
    }
    const int answer = mdlDialog_openMessageBox(
        -121,
        demolish ? "Warning, Selected Element/s found. Only demolish the points around the elements that are selected?"
                 : "Warning, Selected Element/s found. Only clash the elements that are selected (Quick Clash)?",
        3);
    // Answer 7 ignores the selection and takes all levels, so the hidden level question is not
    // asked as well. Answer 6 goes on with the selection, and anything else cancels.
    if (answer == 7) {
        allElements(1, demolish);
        return;
    }
    if (answer != 6)
        return;
    setQuickClash(1);
    commonStart();
    clearLists(demolish);
    const int* positions = nullptr;
    int count = 0;
    mdlSelect_returnPositions(&positions, &count);
    unsigned number = 0;
    for (int i = 0; i < count; ++i) {
        const HostElement* e = mdlElmdscr_readByPosition(positions[i]);
        // Selected elements on hidden levels are still skipped unless all levels were asked for.
        // References are not added on this path.
        if (!e || !isClashableElement(*e) || (!allLevels && !mdlView_getLevelDisplay(levelView(), e->level)))
            continue;
        sendOne(*e, ++number, demolish);
    }
    mdlOutput_printf(2, "Processing Complete");
    if (!demolish)
        serverClashList();
}

}  // namespace

void clashCommonStart() { commonStart(); }

void quickClashCommand(int allLevels) { withSelection(allLevels, false); }
int quickClashAll(int allLevels) { return allElements(allLevels, false); }
void demolishCommand(int allLevels) { withSelection(allLevels, true); }
void demolishAll(int allLevels) { allElements(allLevels, true); }
