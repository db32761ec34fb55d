/*
 * Turns the code and value line pairs of an ASCII DXF plan into entities and blocks of a
 * DXFDrawing, and builds two arrow markers as OpenGL lists. After openFile(), readFile() loops
 * over the pairs, and handlePair() puts values into template members chosen by the flags in f.
 * Code 0 starts a new item, so groupZero() first has the finished template cloned and passed to
 * place(). The BLOCKS section is read twice, first to record the blocks and then their contents,
 * so an INSERT can name a block defined further down. A non-zero status stops the read and is
 * returned by readFile().
 */
#include "DXFReader.h"

#include "core/NativePath.h"

#include "modeller/shell/RunLog.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <strings.h>

namespace {

// Initial messageHook, so message() has a function to call before the owner sets one.
void silentHook(const char*, int) {}

// Keywords match when the value begins with the known name, in any case.
bool is(const char* value, const char* name) { return strncasecmp(value, name, std::strlen(name)) == 0; }

// The DXF colour palette, red, green and blue 0..255.
struct Palette {
    unsigned char rgb[256][3];
    // Fills the table in three parts: entries 0 to 9 and 250 to 255 are copied from literal rows,
    // 10 to 89 are computed from shade levels, and 90 to 249 are derived from those by swapping
    // channels.
    Palette()
    {
        static const unsigned char low[10][3] = {{0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {65, 65, 65}, {128, 128, 128}};
        static const unsigned char high[6][3] = {{51, 51, 51}, {80, 80, 80}, {105, 105, 105}, {130, 130, 130}, {190, 190, 190}, {255, 255, 255}};
        std::memcpy(rgb[0], low, sizeof(low));
        std::memcpy(rgb[250], high, sizeof(high));
        // The index k picks one of five brightness steps. V is the strongest channel at that step
        // and P the weakest channel of the pale variant; the other arrays hold the values between
        // them.
        static const int V[5] = {255, 189, 129, 104, 79}, P[5] = {170, 126, 86, 69, 53};
        static const int A[5] = {63, 46, 31, 25, 19}, B[5] = {127, 94, 64, 52, 39}, C[5] = {191, 141, 96, 78, 59};
        static const int Ap[5] = {191, 141, 96, 78, 59}, Bp[5] = {212, 157, 107, 86, 66},
                         Cp[5] = {234, 173, 118, 95, 73};
        for (int k = 0; k < 5; ++k) {
            const int full[8][3] = {{V[k], 0, 0}, {V[k], A[k], 0}, {V[k], B[k], 0}, {V[k], C[k], 0}, {V[k], V[k], 0}, {C[k], V[k], 0}, {B[k], V[k], 0}, {A[k], V[k], 0}};
            const int pale[8][3] = {{V[k], P[k], P[k]}, {V[k], Ap[k], P[k]}, {V[k], Bp[k], P[k]}, {V[k], Cp[k], P[k]}, {V[k], V[k], P[k]}, {Cp[k], V[k], P[k]}, {Bp[k], V[k], P[k]}, {Ap[k], V[k], P[k]}};
            for (int r = 1; r <= 8; ++r)
                for (int c = 0; c < 3; ++c) {
                    // Even entries take the full colour and odd ones the pale colour. With r = 1
                    // and k = 1, entry 12 becomes (189, 0, 0) and entry 13 becomes (189, 126,
                    // 126).
                    rgb[10 * r + 2 * k][c] = static_cast<unsigned char>(full[r - 1][c]);
                    rgb[10 * r + 2 * k + 1][c] = static_cast<unsigned char>(pale[r - 1][c]);
                }
        }
        // Rows 9 to 24: the row eight above with (red, green, blue) -> (blue, red, green).
        for (int r = 9; r <= 24; ++r)
            for (int j = 0; j < 10; ++j) {
                // Rows must be filled in rising order, because rows 17 to 24 read rows 9 to 16.
                // Entry 10 (255, 0, 0) gives entry 90 (0, 255, 0), which in turn gives entry 170
                // (0, 0, 255).
                const unsigned char* s = rgb[10 * (r - 8) + j];
                unsigned char* d = rgb[10 * r + j];
                d[0] = s[2];
                d[1] = s[0];
                d[2] = s[1];
            }
    }
};

const Palette& palette()
{
    // Built on the first call and shared from then on, so the table is computed once.
    static const Palette p;
    return p;
}

}  // namespace

// ---------------------------------------------------------------- markers

void DXFSiteMarkers::build()
{
    // One unbroken strip: the first eight points trace the arrow and return to its start, and the
    // last three draw a cross over the square at its tail.
    static const float outline[11][2] = {{-1, -1}, {9, -1}, {9, -3}, {15, 0}, {9, 3}, {9, 1}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    // Ids are taken even without a GL context, so the numbering advances the same way in both
    // modes; only the compiling below is skipped.
    for (int i = 0; i < count; ++i) ids[i] = reader->takeListId();
    if (!reader->hasGLContext()) return;
    auto strip = [] {
        glBegin(GL_LINE_STRIP);
        for (const auto& p : outline) glVertex2f(p[0], p[1]);
        glEnd();
    };
    glNewList(static_cast<GLuint>(ids[0]), GL_COMPILE);
    glColor3f(1.0f, 0.0f, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(9, -1);
    glVertex2f(9, 1);
    glVertex2f(-1, 1);
    glEnd();
    glBegin(GL_TRIANGLES);
    glVertex2f(9, -3);
    glVertex2f(15, 0);
    glVertex2f(9, 3);
    glEnd();
    glColor3f(0.0f, 1.0f, 1.0f);
    strip();
    glEndList();

    glNewList(static_cast<GLuint>(ids[1]), GL_COMPILE);
    glLineWidth(1.5f);
    glEnable(GL_LINE_STIPPLE);
    // Each bit of the pattern covers four pixels, so 0xAAAA gives dashes and gaps of equal length.
    glLineStipple(4, 0xAAAA);
    glColor3f(0.0f, 1.0f, 0.0f);
    strip();
    // The inverse pattern over the same strip fills the gaps left by the first pass, giving an
    // outline that alternates between green and magenta.
    glLineStipple(4, 0x5555);
    glColor3f(1.0f, 0.0f, 1.0f);
    strip();
    glDisable(GL_LINE_STIPPLE);
    glEndList();
}

void DXFSiteMarkers::call(int index) const
{
    // The unsigned cast lets one comparison reject negative values too: -1 becomes 65535. An id of
    // -67 means build() has not run yet.
    const unsigned short which = static_cast<unsigned short>(index);
    if (which >= 2 || ids[which] == -67 || !reader->hasGLContext()) return;
    glPushMatrix();
    glCallList(static_cast<GLuint>(ids[which]));
    glPopMatrix();
}

// ---------------------------------------------------------------- reader

DXFReader::DXFReader() : messageHook(silentHook)
{
    charsSet.reset(new (std::nothrow) DXFCharsSet(this));
    markers.reset(new (std::nothrow) DXFSiteMarkers(this));
    if (!charsSet || !markers) {
        message("DXFReader::DXFReader() ==> Insufficient memory!!", 0);
        return;
    }
    // The font is shared by all DXFText objects, so the reader built last supplies it.
    DXFText::setFont(charsSet.get());
    resetState();
}

DXFReader::~DXFReader()
{
    // Clears the shared font only while it is still this reader's own; another reader may have
    // installed its font since.
    if (DXFText::font() == charsSet.get()) DXFText::setFont(nullptr);
    closeFile();
    layers.freeNodes(1);
    lTypes.freeNodes(1);
}

void DXFReader::bumpListCounter()
{
    if (glOwner != nullptr) glOwner->bumpListCounter();
    else ++ownCounter;
}

int DXFReader::takeListId()
{
    // nextListId() only looks at the next id, and the bump consumes it. Without a GL owner the
    // first id handed out is 1.
    const int id = nextListId();
    bumpListCounter();
    return id;
}

// Names match by prefix and the first hit wins, so "DASHEDX2" gives 4. A name that fits no entry
// gives DXF_LT_DEFAULT.
int DXFReader::lineTypeIndex(const char* name)
{
    static const struct {
        const char* name;
        int index;
    } known[] = {
        {"BYLAYER", 0}, {"BYBLOCK", 1}, {"CONTINUOUS", 2}, {"DASHDOT", 3}, {"DASHED", 4}, {"DOT", 5}, {"CENTER2", 6}, {"HIDDEN2", 7}, {"UNKNOWN", 9}};
    for (const auto& k : known)
        if (is(name, k.name)) return k.index;
    return DXF_LT_DEFAULT;
}

FloatVector DXFReader::paletteEntry(int index)
{
    // The mask keeps the index inside the 256 entries; 256 would wrap to 0.
    const unsigned char* c = palette().rgb[index & 255];
    return FloatVector(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
}

bool DXFReader::decodeColour(long number, int swapBlackWhite, FloatVector& colour)
{
    // Layer -7 is decoded as colour 7. The by-layer number 256 fails the range test below and must
    // be resolved by the caller.
    if (number < 0) number = -number;
    if (number > 255) return false;
    colour = paletteEntry(static_cast<int>(number));
    if (swapBlackWhite) {
        // Exact float comparison works here because 255 / 255.0f is exactly 1 and 0 / 255.0f
        // exactly 0. The else keeps a white just turned black from being turned back.
        if (colour.x == 1.0f && colour.y == 1.0f && colour.z == 1.0f) colour = FloatVector(0.0f, 0.0f, 0.0f);
        else if (colour.x == 0.0f && colour.y == 0.0f && colour.z == 0.0f) colour = FloatVector(1.0f, 1.0f, 1.0f);
    }
    return true;
}

int DXFReader::openFile(DXFDrawing* d)
{
    drawing = d;
    closeFile();
    // No drawing or an empty file name is not an error: input stays unset, and readFile() then
    // resets its state and returns 0 without reading.
    if (d == nullptr || d->getFileName()[0] == '\0') return 0;
    char text[400];
    input.reset(new (std::nothrow) std::ifstream);
    if (!input) {
        std::snprintf(text, sizeof(text), "Failure to read Dxf Plan (no memory):\n%s", d->getFileName());
        message(text, 0);
        return 1;
    }
    // Binary mode keeps file positions exact for the jump back to the BLOCKS section; readLine()
    // strips the carriage returns itself.
    input->open(nativePath(d->getFileName()), std::ios::in | std::ios::binary);
    if (!input->is_open()) {
        std::snprintf(text, sizeof(text), "Failure to read Dxf Plan (cannot open):\n%s", d->getFileName());
        message(text, 0);
        input.reset();
        return 2;
    }
    if (input->bad()) {
        std::snprintf(text, sizeof(text), "Failure to read Dxf Plan (bad file):\n%s", d->getFileName());
        message(text, 0);
        input.reset();
        return 3;
    }
    return 0;
}

void DXFReader::closeFile() { input.reset(); }

// Puts the parser back to its start state before each read. The drawing, the open stream and
// ownCounter are left alone, so list ids keep rising from one file to the next.
void DXFReader::resetState()
{
    f = Flags{};
    expectSectionName = false;
    lineNo = 0;
    endOfFile = 0;
    colourByBlock = 0;
    currentLineType = 0;
    current = nullptr;
    point = FloatVector();
    insertScale = FloatVector(1.0f, 1.0f, 1.0f);
    insertBlockId = -67;
    layers.freeNodes(1);
    blocksPass = 0;
    layerTemplate.colour = 0;
    layerTemplate.lineType = DXF_LT_DEFAULT;
    layerTemplate.name[0] = '\0';
    lTypeTemplate.name[0] = '\0';
    blockTemplate.reset(-67);
    lineTemplate.reset(0);
    pointTemplate.reset(0);
    circleTemplate.reset(0);
    arcTemplate.reset(0);
    textTemplate.reset(0);
    insertTemplate.reset(0);
    polyTemplate.reset(0);
    ellipseTemplate.reset(0);
    listOpen = false;
    cutLines = 0;
}

// Reads one line whole (a carriage return before the line feed is not part
// of it) and cuts it to the 255 characters a DXF line may hold. False when
// the input is exhausted, and for a last line that no line feed ends.
bool DXFReader::readLine(std::string& out)
{
    if (!std::getline(*input, out) || input->eof()) return false;
    ++lineNo;
    if (!out.empty() && out.back() == '\r') out.pop_back();
    if (out.size() > 255) {
        // All cut lines are counted but only the first ten are logged, so a file full of long
        // lines does not flood the log.
        if (++cutLines <= 10)
            runLog << "DXF line " << lineNo << " of " << out.size() << " characters cut to 255" << std::endl;
        out.resize(255);
    }
    return true;
}

int DXFReader::readFile(int swapBlackWhite)
{
    // Reading a text value looks up glyphs through charsSet without a further check, so the read
    // must not start without it.
    if (!charsSet || !charsSet->isInitialised()) {
        std::cout << "DXFReader::readFile ==> character set not properly initialised!" << std::endl;
        return 50;
    }
    resetState();
    if (!input) return 0;
    swap = swapBlackWhite;
    const int status = readPairs(swapBlackWhite);
    // A read that stopped inside a block must not leave a list being compiled.
    closeBlockList();
    if (status != 0) return status;
    // Reached only after a complete read; when a status stops the read, the extents are not
    // finalised.
    if (drawing != nullptr) drawing->finaliseExtents();
    return 0;
}

int DXFReader::readPairs(int swapBlackWhite)
{
    std::string codeLine;
    while (!endOfFile) {
        // Input that ends before an EOF marker, even between a code and its value, ends the loop
        // with status 0.
        if (!readLine(codeLine)) break;
        // lineNo moves on when the value is read, so the line of the code is kept: entities and
        // messages refer to the line where an item starts.
        const int line = lineNo;
        const int code = std::atoi(codeLine.c_str());
        if (!readLine(lineBuffer)) break;
        const int status = handlePair(code, lineBuffer.c_str(), line, swapBlackWhite);
        if (status != 0) return status;
    }
    return 0;
}

// True where pairs describe an entity: in the ENTITIES section, or in a block's body on the second
// pass. On the first pass block contents are skipped.
bool DXFReader::entityContext() const { return f.inEntities || (f.inBlock && blocksPass == 2 && !f.inBlockHeader); }

// The template that common properties such as layer, colour and thickness go to. While vertices
// are read this is still the polyline, as a VERTEX has no template of its own. Null when the
// current item is one the reader does not keep.
DXFEntity* DXFReader::currentTemplate()
{
    if (f.line) return &lineTemplate;
    if (f.point) return &pointTemplate;
    if (f.circle) return &circleTemplate;
    if (f.arc) return &arcTemplate;
    if (f.text) return &textTemplate;
    if (f.insert) return &insertTemplate;
    if (f.polyline || f.lwpolyline) return &polyTemplate;
    if (f.ellipse) return &ellipseTemplate;
    return nullptr;
}

int DXFReader::handlePair(int code, const char* value, int codeLine, int swapBW)
{
    switch (code) {
    case 0: return groupZero(value, codeLine);
    case 1:
        if (f.classPending) break;
        if (f.text) {
            // Glyphs are resolved here, once per character, from the value as the template stored
            // it; n is the count setValue() returned.
            const int n = textTemplate.setValue(value);
            for (int k = 0; k < n; ++k) textTemplate.setGlyph(k, charsSet->glyphOf(textTemplate.value[k]));
        }
        break;
    case 2:
        // The meaning of code 2 depends on what came before, so the order of these tests matters.
        // The name that follows TABLE is ignored, since entries are recognised by their own code
        // 0.
        if (expectSectionName) {
            expectSectionName = false;
            sectionName(value);
        } else if (f.expectTableType) {
        } else if (f.inLTypeEntry) {
            dxfCopyField(lTypeTemplate.name, sizeof(lTypeTemplate.name), value, "DXF line-type name");
        } else if (f.inLayerEntry) {
            dxfCopyField(layerTemplate.name, sizeof(layerTemplate.name), value, "DXF layer name");
        } else if (f.inBlockHeader && blocksPass == 1) {
            blockTemplate.setName(value);
        } else if (f.insert && entityContext()) {
            // Blocks were recorded on the first pass, so the lookup does not depend on the order
            // of definition. An unknown name, or having no drawing, stops the read with status 8.
            insertBlockId = drawing != nullptr ? drawing->blockIdByName(value) : -1;
            if (insertBlockId < 0) return 8;
        }
        break;
    case 6: {
        const int index = lineTypeIndex(value);
        // A pending $CELTYPE takes the value first. Otherwise the line type belongs to the layer
        // entry or to the entity being read.
        if (f.celtypePending) {
            currentLineType = index;
            f.celtypePending = false;
        } else if (f.inLayerEntry) {
            layerTemplate.lineType = index;
        } else if (entityContext()) {
            current = currentTemplate();
            if (current != nullptr) current->setLineType(index);
        }
        break;
    }
    case 8:
        if (entityContext()) {
            DXFLayer* found = nullptr;
            const Node<DXFLayer>* n = layers.head;
            // Layer names are compared whole and case-sensitively, unlike the keywords. An entity
            // on a layer missing from the table stops the read with status 13.
            for (int i = 0; i < layers.count && n != nullptr; ++i, n = n->nextNode())
                if (std::strcmp(n->element->name, value) == 0) {
                    found = n->element;
                    break;
                }
            if (found == nullptr) return 13;
            current = currentTemplate();
            if (current != nullptr) {
                current->setLayer(found);
                // The layer supplies line type and colour as defaults, unless the header chose a
                // line type other than BYLAYER or colour 0. Codes 6 and 62 that come later in the
                // same entity override them.
                if (currentLineType == 0) current->setLineType(found->lineType);
                if (colourByBlock == 0) decodeColour(found->colour, swapBW, current->colour);
            }
        }
        break;
    case 9:
        if (f.inHeader) {
            // The value of a header variable arrives in a later pair, so a flag marks which
            // variable that pair belongs to.
            if (is(value, "$CECOLOR")) f.cecolorPending = true;
            else if (is(value, "$CELTYPE")) f.celtypePending = true;
            else if (is(value, "$EXTMAX")) f.extmaxPending = true;
            else if (is(value, "$EXTMIN")) f.extminPending = true;
        }
        break;
    case 10:
    case 20:
        // Coordinates gather in point over several pairs. The test keeps codes 10 and 20 of items
        // that are not kept from disturbing it.
        if (f.extmaxPending || f.extminPending || f.inBlockHeader || f.line || f.point || f.circle || f.arc ||
            f.text || f.insert || f.vertex || f.lwpolyline || f.ellipse) {
            (code == 10 ? point.x : point.y) = static_cast<float>(std::atof(value));
            if (code == 20 && f.lwpolyline) {
                // Each 20 completes a vertex of an LWPOLYLINE: 10 = 3 followed by 20 = 4 adds (3,
                // 4, 0).
                polyTemplate.addVertex(FloatVector(point.x, point.y, 0.0f));
                point.x = point.y = 0.0f;
            } else if (code == 20 && !f.extmaxPending && !f.extminPending && !f.vertex) {
                // Writers of 2D plans leave the z code out: the point stands
                // with z 0 once its y is read, and a z code that follows
                // sets it again.
                setEntityPoint(point);
            }
        }
        break;
    case 30:
        point.z = static_cast<float>(std::atof(value));
        if (f.extmaxPending || f.extminPending) {
            // The header extents are read only to be dropped; clearing the flags lets later
            // coordinates reach entities again.
            f.extmaxPending = f.extminPending = false;
        } else if (f.vertex) {
            // A VERTEX is added here and not at code 20, as doing both would append it twice. A
            // POLYLINE's own point comes before its first VERTEX and falls through to
            // setEntityPoint(), which ignores it.
            polyTemplate.addVertex(point);
        } else {
            setEntityPoint(point);
        }
        // Cleared so that the next point does not inherit coordinates from this one.
        point = FloatVector();
        break;
    case 11:
    case 21:
        if (f.line || f.ellipse) {
            (code == 11 ? point.x : point.y) = static_cast<float>(std::atof(value));
            // As for the first point: a missing 31 leaves z at 0.
            if (code == 21 && f.line) lineTemplate.setEnd(point);
            else if (code == 21) ellipseTemplate.setMajorAxis(point);
        }
        break;
    case 31:
        point.z = static_cast<float>(std::atof(value));
        if (f.line) lineTemplate.setEnd(point);
        else if (f.ellipse) ellipseTemplate.setMajorAxis(point);
        point = FloatVector();
        break;
    case 39:
        current = currentTemplate();
        if (current != nullptr) current->setThickness(static_cast<float>(std::atof(value)));
        break;
    case 40: {
        const float v = static_cast<float>(std::atof(value));
        if (f.circle) circleTemplate.setRadius(v);
        else if (f.arc) arcTemplate.setRadius(v);
        else if (f.text) textTemplate.setHeight(v);
        if (f.ellipse) ellipseTemplate.setAxesRatio(v);
        break;
    }
    case 41:
        if (f.text) textTemplate.setXScale(static_cast<float>(std::atof(value)));
        else if (f.insert) insertScale.x = static_cast<float>(std::atof(value));
        break;
    case 42:
    case 43:
        if (f.insert) (code == 42 ? insertScale.y : insertScale.z) = static_cast<float>(std::atof(value));
        break;
    case 50: {
        const float v = static_cast<float>(std::atof(value));
        // Arc angles are converted from degrees to radians, 90 becoming about 1.5708; text and
        // insert angles are passed on unconverted.
        if (f.arc) arcTemplate.setStartAng(v * 0.0174533f);
        else if (f.text) textTemplate.setAngle(v);
        else if (f.insert) insertTemplate.setAngle(v);
        break;
    }
    case 51:
        if (f.arc) arcTemplate.setEndAng(static_cast<float>(std::atof(value)) * 0.0174533f);
        break;
    case 62: {
        const long number = std::atol(value);
        if (f.cecolorPending) {
            // Header colour 0 sets colourByBlock, which stops code 8 from giving entities the
            // colour of their layer.
            colourByBlock = number == 0 ? 1 : 0;
            f.cecolorPending = false;
        } else if (f.inLayerEntry) {
            // Stored with its sign and without decoding; decodeColour() takes the magnitude when
            // an entity uses the layer.
            layerTemplate.colour = static_cast<int>(number);
        } else {
            current = currentTemplate();
            if (current == nullptr) break;
            // 256 means "as the layer". It lies outside the palette, so the layer's number is
            // decoded in its place.
            if (number == 256) {
                if (current->layer != nullptr) decodeColour(current->layer->colour, swapBW, current->colour);
            } else {
                decodeColour(number, swapBW, current->colour);
            }
        }
        break;
    }
    case 67:
        // A value of 1 hides the block or entity; any other value shows it.
        if (f.inBlockHeader) blockTemplate.setVisible(std::atoi(value) == 1 ? 0 : 1);
        else if (entityContext() && current != nullptr) current->setVisible(std::atoi(value) == 1 ? 0 : 1);
        break;
    case 70:
        // Vertices carry a code 70 of their own, which must not change the closed state of the
        // polyline.
        if ((f.polyline || f.lwpolyline) && !f.vertex) polyTemplate.setClosed(std::atoi(value));
        break;
    case 210:
    case 220:
        if (f.ellipse || f.circle || f.arc) (code == 210 ? point.x : point.y) = static_cast<float>(std::atof(value));
        break;
    case 230:
        point.z = static_cast<float>(std::atof(value));
        // The extrusion direction shares point with the coordinates. By this time the centre has
        // already been stored in the template, so overwriting point does no harm.
        if (f.ellipse || f.circle || f.arc) {
            current = currentTemplate();
            if (current != nullptr) current->setExtrusion(point);
        }
        point = FloatVector();
        break;
    default: break;
    }
    return 0;
}

int DXFReader::groupZero(const char* value, int codeLine)
{
    // Inside a table, each code 0 stores the entry before it and starts the next. For TABLE,
    // LAYER, LAYER, ENDTAB, the first LAYER stores nothing, the second stores the first, and
    // ENDTAB stores the second.
    if (f.inTable) {
        if (f.expectTableType) {
            f.expectTableType = false;
        } else if (f.inLTypeEntry || f.inLayerEntry) {
            if (f.inLTypeEntry) {
                DXFLType* copy = new (std::nothrow) DXFLType(lTypeTemplate);
                if (copy == nullptr) {
                    message("DXFReader::readFile() ==> Insufficient memory!!", 0);
                    return -1;
                }
                lTypes.addTail(copy);
            } else {
                DXFLayer* copy = new (std::nothrow) DXFLayer(layerTemplate);
                if (copy == nullptr) {
                    message("DXFReader::readFile() ==> Insufficient memory!!", 0);
                    return -1;
                }
                layers.addTail(copy);
            }
            f.inLTypeEntry = f.inLayerEntry = false;
        }
        tableEntry(value);
        return 0;
    }
    if (f.classPending) {
        f.classPending = false;
        return fileMarker(value);
    }
    if (f.inBlock) {
        // The first code 0 after BLOCK ends the header; from here on coordinates no longer set the
        // base point.
        f.inBlockHeader = false;
        if (blocksPass == 2) {
            // Must come before entityName(), which may reset the same template for the next
            // entity.
            const int status = completeEntity();
            if (status != 0) return status;
        }
        return entityName(value, codeLine);
    }
    if (f.inEntities) {
        const int status = completeEntity();
        if (status != 0) return status;
        return entityName(value, codeLine);
    }
    if (f.inObjects) {
        // Everything up to ENDSEC is skipped. Keywords match by prefix, so an object such as
        // TABLESTYLE would otherwise be taken for the start of a TABLE.
        if (!is(value, "ENDSEC")) return 0;
        f.inObjects = false;
    }
    return fileMarker(value);
}

int DXFReader::fileMarker(const char* value)
{
    if (is(value, "SECTION")) {
        expectSectionName = true;
    } else if (is(value, "ENDSEC")) {
        if (blocksPass == 1) {
            // seekg() fails on a stream whose fail flag is set, hence the clear(). The line number
            // goes back with the position, so that second-pass messages still name the right
            // lines.
            input->clear();
            input->seekg(blocksStart);
            lineNo = blocksStartLine;
            blocksPass = 2;
        } else if (blocksPass == 2) {
            blocksPass = 3;
        }
    } else if (is(value, "EOF")) {
        endOfFile = 1;
    } else if (is(value, "CLASS")) {
        f.classPending = true;
    } else if (is(value, "TABLE")) {
        f.inTable = f.expectTableType = true;
    } else if (is(value, "ENDTAB")) {
        f.inTable = false;
    } else if (is(value, "BLOCK")) {
        f.inBlock = f.inBlockHeader = true;
        // The first pass gives the block its id, and the second compiles its list under the same
        // number.
        if (blocksPass == 1) blockTemplate.reset(nextBlockId);
        else if (blocksPass == 2) openBlockList();
    } else if (is(value, "ENDBLK")) {
        const int status = endBlock(true);
        if (status != 0) return status;
    }
    return 0;
}

void DXFReader::sectionName(const char* value)
{
    if (is(value, "HEADER")) {
        f.inHeader = true;
    } else if (is(value, "BLOCKS")) {
        // The position just after the section name, where the second pass starts again with the
        // first BLOCK.
        blocksStart = input->tellg();
        blocksStartLine = lineNo;
        // Predicts the list ids of the second pass. If the next id is 12, three blocks are
        // recorded as 12, 13 and 14 and later compiled into those lists. Nothing else may take an
        // id between the two passes.
        nextBlockId = nextListId();
        blocksPass = 1;
    } else if (is(value, "ENTITIES")) {
        f.inEntities = true;
    } else if (is(value, "OBJECTS")) {
        f.inObjects = true;
    }
}

void DXFReader::tableEntry(const char* value)
{
    if (is(value, "VPORT")) return;
    if (is(value, "LTYPE")) {
        f.inLTypeEntry = true;
        lTypeTemplate.name[0] = '\0';
    } else if (is(value, "LAYER")) {
        f.inLayerEntry = true;
        layerTemplate.colour = 0;
        layerTemplate.lineType = DXF_LT_DEFAULT;
        layerTemplate.name[0] = '\0';
    } else if (is(value, "ENDTAB")) {
        f.inTable = false;
    }
}

void DXFReader::openBlockList()
{
    // OpenGL does not allow one list to be opened inside another.
    closeBlockList();
    if (glOwner == nullptr) return;
    // The id is only looked at, not taken. It stays the next id until endBlock(), and place()
    // relies on that to find the block.
    glNewList(static_cast<GLuint>(nextListId()), GL_COMPILE);
    listOpen = true;
}

void DXFReader::closeBlockList()
{
    if (!listOpen) return;
    glEndList();
    listOpen = false;
}

int DXFReader::endBlock(bool asMarker)
{
    f.inBlock = false;
    // The first pass records a copy of the header data, handed to the drawing or deleted when
    // there is none. The second adds no block, and only closes the list and moves on to the next
    // id.
    if (blocksPass == 1) {
        DXFBlock* copy = new (std::nothrow) DXFBlock(blockTemplate);
        if (copy == nullptr) {
            message(asMarker ? "DXFReader::decodeFileMarker() ==> Insufficient memory!!"
                             : "DXFReader::decodeEntity() ==> Insufficient memory!!",
                    0);
            // The status depends on the route by which ENDBLK was reached, as does the message.
            return asMarker ? 2 : 7;
        }
        copy->viewer = glOwner;
        if (drawing != nullptr) drawing->addBlock(copy);
        else delete copy;
        ++nextBlockId;
    } else if (blocksPass == 2) {
        bumpListCounter();
        closeBlockList();
    }
    return 0;
}

int DXFReader::entityName(const char* value, int codeLine)
{
    // On the first pass only the end of the block matters; its entities are read on the second.
    if (f.inBlock && blocksPass != 2) {
        if (is(value, "ENDBLK")) return endBlock(false);
        return 0;
    }
    char text[160];
    // A drawable name resets its template and sets the flag that later pairs are routed by. TRACE,
    // SOLID and SHAPE set no flag, so nothing is placed for them.
    if (is(value, "LINE")) {
        f.line = true;
        lineTemplate.reset(codeLine);
    } else if (is(value, "POINT")) {
        f.point = true;
        pointTemplate.reset(codeLine);
    } else if (is(value, "CIRCLE")) {
        f.circle = true;
        circleTemplate.reset(codeLine);
    } else if (is(value, "ARC")) {
        f.arc = true;
        arcTemplate.reset(codeLine);
    } else if (is(value, "TRACE") || is(value, "SOLID")) {
    } else if (is(value, "TEXT")) {
        f.text = true;
        textTemplate.reset(codeLine);
    } else if (is(value, "SHAPE")) {
    } else if (is(value, "INSERT")) {
        f.insert = true;
        insertTemplate.reset(codeLine);
    } else if (is(value, "ATTDEF") || is(value, "ATTRIB")) {
        // Attributes are kept as plain text entities.
        f.text = true;
        textTemplate.reset(codeLine);
    } else if (is(value, "POLYLINE")) {
        f.polyline = true;
        polyTemplate.reset(codeLine);
    } else if (is(value, "VERTEX")) {
        // A VERTEX is valid only between POLYLINE and SEQEND; elsewhere it stops the read with
        // status 7.
        if (!f.polyline) {
            std::snprintf(text, sizeof(text), "DXFReader::decodeEntity() ==> Rogue VERTEX (Vertex) Entity, at line %i",
                          codeLine);
            message(text, 0);
            return 7;
        }
        f.vertex = true;
    } else if (is(value, "SEQEND")) {
        if (f.polyline) {
            // A POLYLINE spans several code 0 items, so it is finished here and not in
            // completeEntity(). Both flags are cleared even when this fails.
            const int status = completePolyline();
            f.polyline = f.vertex = false;
            if (status != 0) return status;
        } else if (f.insert) {
            f.insert = false;
        }
    } else if (is(value, "ELLIPSE")) {
        f.ellipse = true;
        ellipseTemplate.reset(codeLine);
    } else if (is(value, "LWPOLYLINE")) {
        f.lwpolyline = true;
        polyTemplate.reset(codeLine);
    } else if (is(value, "ENDBLK") && f.inBlock) return endBlock(false);
    else if (is(value, "ENDSEC") && f.inEntities) f.inEntities = false;
    return 0;
}

// Hands a completed entity to the drawing, or to the block being compiled
// (drawn into its list when visible). Takes ownership.
int DXFReader::place(DXFEntity* e)
{
    e->setEdgeCorners();
    if (f.inEntities) {
        if (drawing != nullptr) drawing->addEntity(e);
        else delete e;
        return 0;
    }
    // The block being compiled still has the next list id, because endBlock() has not yet consumed
    // it.
    DXFBlock* block = drawing != nullptr ? drawing->blockById(nextListId()) : nullptr;
    if (block == nullptr) {
        // A block cut short before its ENDBLK was never recorded.
        delete e;
        return 0;
    }
    block->addEntity(e);
    // Without a GL owner no list is open, so the entity is stored but not drawn.
    if (e->isVisible() && listOpen) e->plot();
    return 0;
}

void DXFReader::setEntityPoint(const FloatVector& at)
{
    // The header is tested first. Its base point matters only on the first pass, when the block is
    // recorded; on the second it is dropped.
    if (f.inBlockHeader) {
        if (blocksPass == 1) blockTemplate.setBasePoint(at);
    } else if (f.line) lineTemplate.setStart(at);
    else if (f.point) pointTemplate.setPoint(at);
    else if (f.circle) circleTemplate.setCentre(at);
    else if (f.arc) arcTemplate.setCentre(at);
    else if (f.text) textTemplate.setPoint(at);
    else if (f.insert) insertTemplate.setInsertionPnt(at);
    else if (f.ellipse) ellipseTemplate.setCentre(at);
}

// Clones the template of the entity just read and places the copy. Returns 0 with nothing done
// when no flag is set, or when only a POLYLINE is open, which waits for its SEQEND.
int DXFReader::completeEntity()
{
    DXFEntity* made = nullptr;
    if (f.line) {
        made = lineTemplate.clone();
        f.line = false;
    } else if (f.point) {
        made = pointTemplate.clone();
        f.point = false;
    } else if (f.circle) {
        made = circleTemplate.clone();
        f.circle = false;
    } else if (f.arc) {
        made = arcTemplate.clone();
        f.arc = false;
    } else if (f.text) {
        made = textTemplate.clone();
        f.text = false;
    } else if (f.insert) {
        DXFBlock* block = drawing != nullptr ? drawing->blockById(insertBlockId) : nullptr;
        // The insert needs its block object before it is cloned; an id with no block behind it
        // stops the read with status 9.
        if (block == nullptr) return 9;
        insertTemplate.setBlock(block);
        insertTemplate.setScaleFactors(insertScale);
        // Back to 1 so that an INSERT without codes 41 to 43 does not inherit the scale of the one
        // before.
        insertScale = FloatVector(1.0f, 1.0f, 1.0f);
        made = insertTemplate.clone();
        f.insert = false;
    } else if (f.ellipse) {
        made = ellipseTemplate.clone();
        f.ellipse = false;
    } else if (f.lwpolyline) {
        made = polyTemplate.clone();
        f.lwpolyline = false;
    } else return 0;
    // The template is finished, so later pairs must not reach it through current.
    current = nullptr;
    if (made == nullptr) {
        message("DXFReader::readFile() ==> Insufficient memory!!", 0);
        return -1;
    }
    return place(made);
}

int DXFReader::completePolyline()
{
    // Done on the template before it is cloned, once all vertices are in.
    polyTemplate.setEdgeCorners();
    DXFEntity* made = polyTemplate.clone();
    current = nullptr;
    if (made == nullptr) {
        message("DXFReader::decodeEntity() ==> Insufficient memory!!", 0);
        return 7;
    }
    return place(made);
}
