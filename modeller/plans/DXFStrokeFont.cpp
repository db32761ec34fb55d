/*
 * Turns the plotter text into strokes, display lists and layout metrics. parseCharsSet walks the
 * text once, character by character, through fixed phases: count, one separator, the character
 * list, the tolerance, then pen commands. Nothing in the text marks where a glyph ends: a pen-down
 * far enough to the right of the current glyph starts the next one, and finishGlyph then closes
 * the one before. The tolerance is tested against the measured widths and gaps at the end. Glyph
 * order must therefore match the order of the character list.
 */
#include "DXFStrokeFont.h"

#include "DXFReader.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// The plotter text of the built-in font, in pieces joined before each parse.
// 91 glyphs for the printable characters from "$" to "~" (space, "!", the
// double quote and "#" have none); cell from y 5305 (descenders) to 5427, the
// capitals' base line at 5336; glyphs under 110 units wide and more than 110
// units apart. One further glyph after the last is never reached.
const char* const fontPieces[] = {
    "91 $%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~<<<---The first datum is the no. of chars to parse. Following this is a space followed by the full Character Set described in this file. 110<<<---This datum is the spacing tolerance between adjacent chars. (This must be greater than the max. char width but less than the actual min. spacing between adjacent chars.) The rest of this file contains the plotter data--->>>",
    "PU;PA5351,16052;PDPA5351,16006,5366,15991,5381,16006,5381,16037,5396,16052,5412,16037,5412,15991;",
    "PUPA5427,16021;PDPA5336,16021;PUPA5336,15870;PDPA5427,15809;",
    "PUPA5427,15870;PDPA5427,15855,5412,15855,5412,15870,5427,15870;",
    "PUPA5351,15824;PDPA5351,15809,5336,15809,5336,15824,5351,15824;",
    "PUPA5336,15626;PDPA5412,15672,5427,15672,5427,15656,5412,15656,5366,15687,5351,15687,5336,15672,5336,15656,5366,15626;",
    "PUPA5427,15505;PDPA5412,15505;PUPA5427,15368;PDPA5396,15383,5366,15383,5336,15368;",
    "PUPA5427,15247;PDPA5396,15231,5366,15231,5336,15247;PUPA5366,15109;PDPA5396,15048;",
    "PUPA5396,15109;PDPA5366,15048;PUPA5412,15078;PDPA5351,15078;PUPA5381,14927;PDPA5381,14866;",
    "PUPA5412,14896;PDPA5351,14896;PUPA5351,14728;PDPA5336,14744;PUPA5381,14607;PDPA5381,14546;",
    "PUPA5336,14424;PDPA5351,14424;PUPA5336,14303;PDPA5427,14242;",
    "PUPA5336,14105;PDPA5351,14120,5412,14120,5427,14105,5427,14074,5412,14059,5351,14059,5336,14074,5336,14105;",
    "PUPA5412,13938;PDPA5427,13907,5336,13907;PUPA5336,13938;PDPA5336,13877;",
    "PUPA5412,13755;PDPA5427,13740,5427,13709,5412,13694,5396,13694,5336,13755,5336,13694;",
    "PUPA5412,13573;PDPA5427,13558,5427,13527,5412,13512,5396,13512,5381,13527,5381,13542;",
    "PUPA5381,13527;PDPA5366,13512,5351,13512,5336,13527,5336,13558,5351,13573;",
    "PUPA5336,13344;PDPA5427,13344,5351,13390,5351,13329;",
    "PUPA5427,13147;PDPA5427,13208,5381,13208,5381,13162,5366,13147,5351,13147,5336,13162,5336,13193,5351,13208;",
    "PUPA5412,12964;PDPA5427,12979,5427,13010,5412,13025,5351,13025,5336,13010,5336,12979,5351,12964,5366,12964,5381,12979,5381,13010,5366,13025;",
    "PUPA5427,12843;PDPA5427,12782,5336,12812;",
    "PUPA5381,12645;PDPA5396,12660,5412,12660,5427,12645,5427,12614,5412,12599,5396,12599,5381,12614,5381,12645,5366,12660,5351,12660,5336,12645,5336,12614,5351,12599,5366,12599,5381,12614;",
    "PUPA5351,12478;PDPA5336,12463,5336,12432,5351,12417,5412,12417,5427,12432,5427,12463,5412,12478,5396,12478,5381,12463,5381,12432,5396,12417;",
    "PUPA5396,12295;PDPA5381,12295;PUPA5351,12295;PDPA5336,12295;PUPA5396,12158;PDPA5381,12158;",
    "PUPA5351,12158;PDPA5320,12174;PUPA5412,11975;PDPA5381,12036,5351,11975;",
    "PUPA5396,11854;PDPA5396,11793;PUPA5366,11854;PDPA5366,11793;",
    "PUPA5412,11671;PDPA5381,11610,5351,11671;",
    "PUPA5412,11489;PDPA5427,11474,5427,11443,5412,11428,5396,11428,5381,11443,5381,11458,5366,11458;",
    "PUPA5351,11458;PDPA5336,11458;",
    "PUPA5351,11260;PDPA5381,11260,5381,11275,5366,11275,5351,11260,5351,11245,5396,11245,5412,11260,5412,11291,5396,11306,5351,11306,5336,11291,5336,11245;",
    "PUPA5336,11124;PDPA5427,11093,5336,11063;PUPA5366,11124;PDPA5366,11063;",
    "PUPA5336,10941;PDPA5427,10941,5427,10895,5412,10880,5396,10880,5381,10895,5381,10941;",
    "PUPA5381,10895;PDPA5366,10880,5351,10880,5336,10895,5336,10941;",
    "PUPA5351,10698;PDPA5336,10713,5336,10744,5351,10759,5412,10759,5427,10744,5427,10713,5412,10698;",
    "PUPA5336,10576;PDPA5427,10576,5427,10530,5412,10515,5351,10515,5336,10530,5336,10576;",
    "PUPA5336,10333;PDPA5336,10394,5427,10394,5427,10333;PUPA5381,10394;PDPA5381,10348;",
    "PUPA5336,10211;PDPA5427,10211,5427,10150;PUPA5381,10211;PDPA5381,10165;",
    "PUPA5412,9968;PDPA5427,9983,5427,10014,5412,10029,5351,10029,5336,10014,5336,9983,5351,9968,5381,9968,5381,9998;",
    "PUPA5336,9846;PDPA5427,9846;PUPA5336,9785;PDPA5427,9785;PUPA5381,9846;PDPA5381,9785;",
    "PUPA5336,9664;PDPA5336,9633;PUPA5336,9648;PDPA5427,9648;PUPA5427,9664;PDPA5427,9633;",
    "PUPA5427,9450;PDPA5351,9450,5336,9465,5336,9496,5351,9511,5366,9511;PUPA5336,9329;PDPA5427,9329;",
    "PUPA5427,9268;PDPA5366,9329;PUPA5396,9298;PDPA5336,9268;PUPA5427,9146;PDPA5336,9146,5336,9085;",
    "PUPA5336,8964;PDPA5427,8964,5381,8933,5427,8903,5336,8903;",
    "PUPA5336,8781;PDPA5427,8781,5336,8720,5427,8720;",
    "PUPA5336,8584;PDPA5351,8599,5412,8599,5427,8584,5427,8553,5412,8538,5351,8538,5336,8553,5336,8584;",
    "PUPA5336,8416;PDPA5427,8416,5427,8370,5412,8355,5396,8355,5381,8370,5381,8416;",
    "PUPA5336,8219;PDPA5351,8234,5412,8234,5427,8219,5427,8188,5412,8173,5351,8173,5336,8188,5336,8219;",
    "PUPA5366,8203;PDPA5336,8173;",
    "PUPA5336,8051;PDPA5427,8051,5427,8005,5412,7990,5396,7990,5381,8005,5381,8051;",
    "PUPA5381,8020;PDPA5336,7990;",
    "PUPA5351,7869;PDPA5336,7854,5336,7823,5351,7808,5366,7808,5381,7823,5381,7854,5396,7869,5412,7869,5427,7854,5427,7823,5412,7808;",
    "PUPA5427,7686;PDPA5427,7625;PUPA5427,7655;PDPA5336,7655;",
    "PUPA5427,7504;PDPA5351,7504,5336,7489,5336,7458,5351,7443,5427,7443;",
    "PUPA5427,7321;PDPA5336,7275,5427,7229;PUPA5427,7108;PDPA5336,7093,5381,7077,5336,7062,5427,7047;",
    "PUPA5336,6925;PDPA5427,6864;PUPA5427,6925;PDPA5336,6864;PUPA5427,6743;PDPA5381,6712,5427,6682;",
    "PUPA5381,6712;PDPA5336,6712;PUPA5427,6560;PDPA5427,6499,5336,6560,5336,6499;",
    "PUPA5427,6363;PDPA5427,6378,5336,6378,5336,6363;PUPA5427,6241;PDPA5336,6180;",
    "PUPA5427,6059;PDPA5427,6043,5336,6043,5336,6059;PUPA5396,5921;PDPA5427,5890,5396,5860;",
    "PUPA5305,5739;PDPA5305,5678;PUPA5427,5556;PDPA5412,5541;",
    "PUPA5396,5405;PDPA5396,5374,5381,5359,5336,5359;",
    "PUPA5366,5359;PDPA5366,5405,5351,5420,5336,5405,5336,5359;",
    "PUPA5427,5237;PDPA5336,5237,5336,5191,5351,5176,5381,5176,5396,5191,5396,5237;",
    "PUPA5381,4994;PDPA5396,5009,5396,5040,5381,5055,5351,5055,5336,5040,5336,5009,5351,4994;",
    "PUPA5427,4811;PDPA5336,4811,5336,4857,5351,4872,5381,4872,5396,4857,5396,4811;",
    "PUPA5366,4690;PDPA5366,4629,5381,4629,5396,4644,5396,4675,5381,4690,5351,4690,5336,4675,5336,4629;",
    "PUPA5427,4446;PDPA5427,4461,5412,4476,5336,4476;PUPA5396,4507;PDPA5396,4461;",
    "PUPA5351,4264;PDPA5351,4310,5366,4325,5381,4325,5396,4310,5396,4264,5320,4264,5305,4279,5305,4310;",
    "PUPA5427,4142;PDPA5336,4142;PUPA5381,4142;PDPA5396,4127,5396,4096,5381,4081,5336,4081;",
    "PUPA5336,3960;PDPA5396,3960;PUPA5427,3960;PDPA5412,3960;PUPA5396,3822;PDPA5305,3822,5305,3838;",
    "PUPA5427,3822;PDPA5412,3822;PUPA5427,3701;PDPA5336,3701;PUPA5396,3640;PDPA5351,3701;",
    "PUPA5366,3670;PDPA5336,3640;PUPA5427,3518;PDPA5427,3502,5351,3502,5336,3487;",
    "PUPA5396,3366;PDPA5336,3366;PUPA5381,3366;PDPA5396,3351,5381,3335,5336,3335;",
    "PUPA5381,3335;PDPA5396,3320,5381,3305,5336,3305;PUPA5396,3183;PDPA5336,3183;",
    "PUPA5381,3183;PDPA5396,3168,5396,3137,5381,3122,5336,3122;",
    "PUPA5336,2986;PDPA5351,3001,5381,3001,5396,2986,5396,2955,5381,2940,5351,2940,5336,2955,5336,2986;",
    "PUPA5396,2818;PDPA5305,2818;",
    "PUPA5381,2818;PDPA5396,2803,5396,2772,5381,2757,5351,2757,5336,2772,5336,2803,5351,2818;",
    "PUPA5396,2575;PDPA5305,2575;",
    "PUPA5381,2575;PDPA5396,2590,5396,2621,5381,2636,5351,2636,5336,2621,5336,2590,5351,2575;",
    "PUPA5396,2453;PDPA5336,2453;PUPA5366,2453;PDPA5396,2438,5396,2407,5381,2392;",
    "PUPA5351,2271;PDPA5336,2256,5336,2225,5351,2210,5366,2225,5366,2256,5381,2271,5396,2256,5396,2225,5381,2210;",
    "PUPA5427,2073;PDPA5351,2073,5336,2057,5336,2042;PUPA5396,2088;PDPA5396,2042;",
    "PUPA5396,1921;PDPA5351,1921,5336,1906,5336,1875,5351,1860;PUPA5396,1860;PDPA5336,1860;",
    "PUPA5396,1738;PDPA5336,1707,5396,1677;PUPA5396,1556;PDPA5336,1541,5366,1525,5336,1510,5396,1495;",
    "PUPA5396,1373;PDPA5336,1312;PUPA5396,1312;PDPA5336,1373;PUPA5396,1191;PDPA5351,1160;",
    "PUPA5396,1130;PDPA5305,1160,5305,1176;PUPA5396,1008;PDPA5396,947,5336,1008,5336,947;",
    "PUPA5427,795;PDPA5412,810,5396,810,5381,826,5366,810,5351,810,5336,795;",
    "PUPA5305,673;PDPA5427,673;",
    "PUPA5427,552;PDPA5412,536,5396,536,5381,521,5366,536,5351,536,5336,552;",
    "PUPA5381,399;PDPA5396,384,5366,353,5381,338;",
    "PUPA5427,217;PDPA5427,156,5336,156,5336,217,5427,217;",
};

// The pieces are joined with nothing between them, so their order is the glyph order and each
// piece has to end where a command ends.
std::string assembleBuiltIn()
{
    std::string text;
    for (const char* piece : fontPieces) text += piece;
    return text;
}

// Takes plain ASCII digits only, whatever the locale, and accepts negative char values, which the
// C library's isdigit does not.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DXFCharsSet::DXFCharsSet(DXFReader* owner) : reader(owner) {}

DXFCharsSet::~DXFCharsSet()
{
    delete[] listIds;
    delete[] widths;
}

const char* DXFCharsSet::builtInFontText()
{
    // Joined on the first call and kept until the program ends, so the returned pointer stays
    // valid between calls.
    static const std::string text = assembleBuiltIn();
    return text.c_str();
}

void DXFCharsSet::replaceFontText(const char* text)
{
    // The flag keeps an empty replacement apart from no replacement: an empty text makes the next
    // parse fail, while nullptr brings back the built-in font. Nothing changes in the glyphs until
    // parseCharsSet runs again.
    replaced = text != nullptr;
    replacement = text != nullptr ? text : "";
}

int DXFCharsSet::glyphOf(char c) const
{
    // The position in the character list is also the index into listIds, widths and strokes. The
    // search is case-sensitive, and of a repeated character the first one wins.
    for (int j = 0; j < count; ++j)
        if (chars[j] == c) return j;
    return -1;
}

// Closes one glyph: measures its x range, moves it to start at x 0, compiles its list and updates
// the running extremes. It must be called once per glyph and in index order, because the gap is
// measured from the glyph finished just before.
void DXFCharsSet::finishGlyph(int index, double& smallestGap, int& largestWidth, int& previousMaxX)
{
    std::vector<Stroke>& glyph = strokes[static_cast<std::size_t>(index)];
    float lo = 0.0f, hi = 0.0f;
    bool any = false;
    for (const Stroke& s : glyph)
        for (const FloatVector& p : s) {
            // The flag makes the first point set both limits. Starting from 0 alone, a glyph lying
            // at x 84000 would get 0 as its left edge.
            if (!any || p.x < lo) lo = p.x;
            if (!any || p.x > hi) hi = p.x;
            any = true;
        }
    // Only x is shifted. y keeps its font position, so that all glyphs share one base line.
    for (Stroke& s : glyph)
        for (FloatVector& p : s) p.x -= lo;
    // Without a GL context the lists are skipped, but strokes and widths are still produced, so
    // the metrics do not depend on a context.
    if (reader != nullptr && reader->hasGLContext()) {
        glNewList(static_cast<GLuint>(listIds[index]), GL_COMPILE);
        for (const Stroke& s : glyph) {
            // One line strip per stroke: joining strokes in one strip would draw the pen-up moves
            // as lines.
            glBegin(GL_LINE_STRIP);
            for (const FloatVector& p : s) glVertex3f(p.x, p.y, 0.0f);
            glEnd();
        }
        glEndList();
    }
    // lo and hi still hold the position before the shift, which is what the gap to the
    // neighbouring glyph needs.
    const int minX = static_cast<int>(lo), maxX = static_cast<int>(hi);
    // Both edge columns count. The "$" runs from x 83948 to 84009, which gives a width of 62.
    widths[index] = maxX - minX + 1;
    largestWidth = std::max(largestWidth, widths[index]);
    // The first glyph has no left neighbour. For the second, "%", the gap is 84130 - 84009 = 121.
    if (index > 0) smallestGap = std::min(smallestGap, double(minX) - previousMaxX);
    previousMaxX = maxX;
}

// Each call parses the whole text again and takes new list ids. Failure returns 1, but what was
// stored up to then stays in the members, so a caller has to look at the result before using the
// glyphs.
int DXFCharsSet::parseCharsSet()
{
    fontText = replaced ? replacement : std::string(builtInFontText());
    if (fontText.empty()) {
        if (reader != nullptr) reader->message("Cannot process Characters Set string", 0);
        return 1;
    }

    // The phases follow each other in this order and never go back. Each decides what a digit or a
    // character means at that point of the text.
    enum Phase {
        EXPECT_COUNT,
        SKIP_SPACE,
        CHARACTERS,
        EXPECT_TOLERANCE,
        COMMANDS
    } phase = EXPECT_COUNT;
    long tolerance = 0;
    int stored = 0;
    bool armed = false, penDown = false, absolute = false, haveA = false;
    long a = 0;
    double penX = 0.0, penY = 0.0;
    int glyph = -1;          // glyph in progress
    double glyphMaxX = 0.0;  // largest x of the glyph in progress
    // A start value larger than any real gap: a font with a single glyph has no gap and passes
    // that half of the final test.
    double smallestGap = 1e300;
    int largestWidth = 0;
    int previousMaxX = 0;
    bool stopped = false;

    const std::size_t n = fontText.size();
    for (std::size_t i = 0; i < n && !stopped;) {
        const char c = fontText[i];
        // Exactly one character is dropped here, whatever it is, so a second space would become
        // the first entry of the list.
        if (phase == SKIP_SPACE) {
            phase = CHARACTERS;
            ++i;
            continue;
        }
        if (phase == CHARACTERS) {
            // Digits in the character list are characters, not numbers.
            chars[stored++] = c;
            // The list is kept terminated after every character. The limit on the count leaves
            // room for this last zero.
            chars[stored] = '\0';
            // The declared count alone ends the list; what follows is skipped up to the next
            // digit, which begins the tolerance. The explanatory prose in between must therefore
            // hold no digit.
            if (stored == count) phase = EXPECT_TOLERANCE;
            ++i;
            continue;
        }
        // Numbers are unsigned and whole. A point or a sign is not part of one, so "12.5" would be
        // read as 12 and then 5.
        if (isDigit(c)) {
            long value = 0;
            while (i < n && isDigit(fontText[i])) {
                // Near the limit of long, further digits are still consumed but no longer added,
                // so an endless run of digits cannot overflow.
                if (value < LONG_MAX / 10 - 10) value = value * 10 + (fontText[i] - '0');
                ++i;
            }
            armed = false;
            if (phase == EXPECT_COUNT) {
                // The count must be 1 to 299, as chars has 300 places and needs one for the
                // terminator. The test comes before the old arrays are freed, so a bad count
                // leaves them as they were.
                if (value <= 0 || value >= static_cast<long>(sizeof(chars))) {
                    if (reader != nullptr)
                        reader->message("Cannot process Characters Set string", 0);
                    return 1;
                }
                // An earlier parse may have left arrays behind; on the first parse both pointers
                // are null and delete[] does nothing.
                delete[] listIds;
                delete[] widths;
                count = static_cast<int>(value);
                listIds = new int[static_cast<std::size_t>(count)];
                // The widths start at zero, so a glyph the commands never reach adds nothing to
                // the sum used for the average.
                widths = new int[static_cast<std::size_t>(count)]();
                // Without a reader the ids are simply 1 to count. finishGlyph then compiles no
                // lists, so these numbers never reach OpenGL.
                for (int k = 0; k < count; ++k) listIds[k] = reader != nullptr ? reader->takeListId() : k + 1;
                strokes.assign(static_cast<std::size_t>(count), {});
                // Reversed limits, so the first point replaces both.
                maxY = -100000;
                minY = 100000;
                stored = 0;
                chars[0] = '\0';
                phase = SKIP_SPACE;
            } else if (phase == EXPECT_TOLERANCE) {
                // The prose after the tolerance is already scanned as commands. In the built-in
                // text it has no digit and no capital P, so it has no effect.
                tolerance = value;
                phase = COMMANDS;
            } else if (absolute) {
                // Numbers count only after PA and up to the next semicolon. They come in pairs,
                // and the first of each pair waits in a.
                if (!haveA) {
                    a = value;
                    haveA = true;
                } else {
                    haveA = false;
                    // The first number of a pair is y; the second runs against x and is turned
                    // round. The pair 5351,16052 becomes x 83948 and y 5351, so glyphs that follow
                    // each other in the text have growing x.
                    penX = 100000.0 - double(value);
                    penY = double(a);
                    // With the pen up only the position changes. That position becomes the first
                    // point of the stroke that the next pen-down opens.
                    if (penDown && glyph >= 0) {
                        strokes[static_cast<std::size_t>(glyph)].back().push_back(
                            FloatVector(static_cast<float>(penX), static_cast<float>(penY), 0.0f));
                        glyphMaxX = std::max(glyphMaxX, penX);
                        maxY = std::max(maxY, static_cast<int>(penY));
                        minY = std::min(minY, static_cast<int>(penY));
                    }
                }
            }
            continue;
        }
        ++i;
        if (phase != COMMANDS) continue;
        // A command is a P and the letter after it. Any letter other than U, D or A falls through
        // to the test below, so in "PPA" the second P arms again.
        if (armed) {
            armed = false;
            if (c == 'U') {
                penDown = false;
                continue;
            }
            if (c == 'D') {
                penDown = true;
                if (glyph < 0) {
                    glyph = 0;
                } else if (penX > glyphMaxX + double(tolerance)) {
                    finishGlyph(glyph, smallestGap, largestWidth, previousMaxX);
                    if (glyph == count - 1) {
                        // The last glyph is finished by the start of a surplus one. Setting -1
                        // keeps the call after the loop from finishing it a second time.
                        glyph = -1;
                        stopped = true;
                        continue;
                    }
                    ++glyph;
                    glyphMaxX = penX;
                }
                if (strokes[static_cast<std::size_t>(glyph)].empty()) glyphMaxX = penX;
                strokes[static_cast<std::size_t>(glyph)].push_back(
                    Stroke{FloatVector(static_cast<float>(penX), static_cast<float>(penY), 0.0f)});
                glyphMaxX = std::max(glyphMaxX, penX);
                maxY = std::max(maxY, static_cast<int>(penY));
                minY = std::min(minY, static_cast<int>(penY));
                continue;
            }
            if (c == 'A') {
                absolute = true;
                // A half-read pair from an earlier command is dropped, so the next number is taken
                // as y again.
                haveA = false;
                continue;
            }
        }
        if (c == 'P') armed = true;
        else if (c == ';') absolute = false;
    }
    // A text that ends right after its last glyph has no further pen-down to close it, so that is
    // done here.
    if (glyph >= 0) finishGlyph(glyph, smallestGap, largestWidth, previousMaxX);
    if (count <= 0 || phase != COMMANDS) {
        if (reader != nullptr) reader->message("Cannot process Characters Set string", 0);
        return 1;
    }

    long sum = 0;
    // Every declared glyph counts in the average, and the division drops the remainder: widths 62
    // and 31 give 93 / 2 = 46, and the letter spacing is then 23.
    for (int k = 0; k < count; ++k) sum += widths[k];
    averageWidth = static_cast<int>(sum / count);
    spaceWidth = averageWidth;
    charSpacing = static_cast<int>(averageWidth * 0.5);

    // The tolerance can tell glyphs apart only if it exceeds the widest glyph and is below the
    // smallest gap. At 110 the built-in "$" (62 wide) and the gap of 121 after it fit on either
    // side. Equality on either side fails.
    if (largestWidth < tolerance && double(tolerance) < smallestGap) {
        initialised = 1;
        return 0;
    }
    if (reader != nullptr) {
        char text[160];
        std::snprintf(text, sizeof(text), "DXFCharsSet::parseCharsSet() ==> Incorrect spacing tolerance assumed: %i",
                      static_cast<int>(tolerance));
        reader->message(text, 0);
    }
    return 1;
}
