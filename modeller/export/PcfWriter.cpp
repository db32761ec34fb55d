/*
 * Turns piping components into the text records of a PCF file, one call per component. Each call
 * first sets the shared scale from its units argument, then converts points (less the shared
 * origin, times the scale) and bores, and joins the lines into the caller's string. Because origin
 * and scale are program-wide, the origin has to be in place before the first record and stay put
 * until the last, and one units value has to serve the whole file. The two reducers share one body
 * and so do the two tees. The bool result is true from each writer, so it carries no error
 * information.
 */
#include "PcfWriter.h"

#include "ExportNames.h"

#include <cmath>
#include <cstdio>

Vector& exportOrigin()
{
    // Created on first use and handed out by reference: assigning to the result moves the zero of
    // the records formatted afterwards, while texts already formatted keep the old one.
    static Vector origin;
    return origin;
}

double& pcfScale()
{
    // Millimetres per metre until a writer chooses otherwise. The last choice stays in force after
    // that writer returns.
    static double scale = 1000.0;
    return scale;
}

namespace {

bool inchOutput(int units) { return units == 1 || units == 2; }

// The scale for the units, set for everyone; and a bore in the file's unit.
void chooseScale(int units) { pcfScale() = inchOutput(units) ? 39.37007874015748 : 1000.0; }

double bore(double millimetres, int units)
{
    // Truncation turns millimetre bores into whole inch sizes: 80 * 0.04 = 3.2 becomes 3, 125
    // gives 5 and 200 gives 8. pcfScale() plays no part here, since bores arrive in millimetres
    // and not in metres.
    return inchOutput(units) ? std::trunc(millimetres * 0.04) : millimetres;
}

std::string number(double value)
{
    char text[64];
    // Three decimals in either unit; snprintf cuts a huge value short instead of running past the
    // buffer.
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string point(const Vector& p)
{
    // The origin is subtracted in metres and the difference scaled afterwards. With the origin at
    // x = 10, a point at x = 12.5 gives 2500.000 in millimetres or 98.425 in inches. The scale
    // must already match the record's units, which is why the writers call chooseScale before they
    // format a point.
    const Vector q = (p - exportOrigin()) * pcfScale();
    return number(q.x) + " " + number(q.y) + " " + number(q.z);
}

// Quote 0, because texts stand bare up to the end of their line and just the line breaks need
// replacing.
std::string text(const std::string& t) { return recordSafeName(t, 0); }

// E(p, b), its "BW" variant and its variant with one trailing blank.
std::string endPoint(const Vector& p, double b, const char* tail = "")
{
    // The bore must already be converted by bore(). The tail follows it directly, so it has to
    // bring its own leading blank, as " BW" does.
    return "    END-POINT " + point(p) + " " + number(b) + tail + "\n";
}

std::string spec(const std::string& s) { return "    PIPING-SPEC " + text(s) + "\n"; }
std::string skeyLine(const std::string& k) { return "    SKEY " + text(k) + "\n"; }
const char* const weightZero = "    WEIGHT 0.000\n";

// Common body of both reducers, which differ in keyword and item code alone. The suffix is joined
// to the code without a blank. Each end has its own bore: 100 and 80 come out as 4 and 3 in
// inches.
bool reducer(std::string& out, const char* keyword, const char* code, const Vector& end1, const Vector& end2,
             double bore1, double bore2, const std::string& s, const std::string& skey, const std::string& suffix,
             int units)
{
    chooseScale(units);
    out = std::string(keyword) + "\n" + endPoint(end1, bore(bore1, units), " ") + endPoint(end2, bore(bore2, units), " ") +
          skeyLine(skey) + "    FABRICATION-ITEM\n" + "    ITEM-CODE " + code + text(suffix) + "\n" + weightZero +
          spec(s);
    return true;
}

// Common body of both tees. The centre line carries no bore, whereas the branch line ends with the
// branch's own. The closing angle is fixed at a right angle, 9000 hundredths of a degree.
bool tee(std::string& out, const char* code, const Vector& end1, const Vector& end2, const Vector& centre,
         const Vector& branchEnd, double bore1, double bore2, double branchBore, const std::string& s,
         const std::string& skey, const std::string& suffix, int units)
{
    chooseScale(units);
    out = "TEE\n" + endPoint(end1, bore(bore1, units)) + endPoint(end2, bore(bore2, units)) + "    CENTRE-POINT " +
          point(centre) + "\n" + "    BRANCH1-POINT " + point(branchEnd) + " " + number(bore(branchBore, units)) +
          "\n" + "    FABRICATION-ITEM\n" + "    ITEM-CODE " + code + text(suffix) + "\n" + weightZero + spec(s) +
          skeyLine(skey) + "    ANGLE 9000\n";
    return true;
}

}  // namespace

// The table holds the sizes whose bore is not simply 25 n, such as 3 with 80 instead of 75, along
// with some that are. In inch output bore() leads back to the size: 3 gives 80, then 3.2, then 3.
double nominalSizeBore(int n)
{
    switch (n) {
    case 1: return 25;
    case 2: return 50;
    case 3: return 80;
    case 4: return 100;
    case 5: return 125;
    case 6: return 150;
    case 8: return 200;
    default: return 25.0 * n;
    }
}

bool PcfWriter::writeHeader(std::string& out, const std::string& reference, const std::string& s, int units)
{
    chooseScale(units);
    const std::string u = inchOutput(units) ? "INCH" : "MM";
    // One unit word serves bores, coordinates and bolts, while weights stay in kilograms. The
    // records that follow must be written with the same units setting, as they do not name their
    // unit themselves.
    out = "ISOGEN-FILES isogen.fls\n"
          "UNITS-BORE " +
          u + "\nUNITS-CO-ORDS " + u + "\nUNITS-BOLT-DIA " + u + "\nUNITS-BOLT-LENGTH " + u +
          "\nUNITS-WEIGHT KGS\nPIPELINE-REFERENCE " + text(reference) + "\nPIPING-SPEC " + text(s) +
          "\n    ATTRIBUTE99 END\n";
    return true;
}

bool PcfWriter::writePipe(std::string& out, const Vector& end1, const Vector& end2, double b, const std::string& s,
                          const std::string& suffix, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    out = "PIPE\n" + endPoint(end1, d, " BW") + endPoint(end2, d, " BW") + "    FABRICATION-ITEM\n" +
          "    ITEM-CODE PIP" + text(suffix) + "\n" + "    WEIGHT 28.227\n" + spec(s);
    return true;
}

bool PcfWriter::writeFlange(std::string& out, const Vector& end1, const Vector& end2, double b, const std::string& s,
                            const std::string& skey, const std::string& suffix, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    out = "FLANGE\n" + endPoint(end1, d) + endPoint(end2, d) + "    FABRICATION-ITEM\n" + "    ITEM-CODE FLGWNK" +
          text(suffix) + "\n" + weightZero + spec(s) + skeyLine(skey);
    return true;
}

bool PcfWriter::writeBlindFlange(std::string& out, const Vector& end1, const Vector& end2, double b,
                                 const std::string& s, const std::string& skey, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    // The two ends are not interchangeable: end2 is the one written just before
    // END-POSITION-CLOSED, and CO-ORDS repeats end1.
    out = "FLANGE-BLIND\n" + endPoint(end1, d) + "    FABRICATION-ITEM\n" + "    ITEM-CODE FLGBLD6\n" + weightZero +
          spec(s) + skeyLine(skey) + endPoint(end2, d) + "    END-POSITION-CLOSED\n" + "    CO-ORDS " + point(end1) +
          " \n";
    return true;
}

bool PcfWriter::writeValve(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre, double b,
                           const std::string& s, const std::string& skey, const char* tag, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    // Unlike the elbow, bend and tee records, the centre line here ends with the bore.
    out = "VALVE\n" + endPoint(end1, d) + endPoint(end2, d) + "    CENTRE-POINT " + point(centre) + " " + number(d) +
          "\n" + "    ERECTION-ITEM\n" + "    ITEM-CODE VALVBAL6\n" + weightZero + spec(s) + skeyLine(skey);
    // The test has to come before text(tag), which builds a std::string and must not be given
    // null. An empty but non-null tag still produces a TAG line.
    if (tag)
        out += "    TAG " + text(tag) + "\n";
    return true;
}

bool PcfWriter::writeElbow(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre, double b,
                           int angle, const std::string& s, const std::string& skey, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    // The angle goes out as the integer it came in, so a right-angled elbow is passed as 9000.
    out = "ELBOW\n" + endPoint(end1, d, " BW") + endPoint(end2, d, " BW") + "    CENTRE-POINT " + point(centre) +
          " \n" + "    ERECTION-ITEM\n" + "    ITEM-CODE _0\n" + weightZero + spec(s) + skeyLine(skey) +
          "    ANGLE " + std::to_string(angle) + "\n";
    return true;
}

bool PcfWriter::writeBend(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre, double b,
                          int angle, double bendRadius, const std::string& s, const std::string& skey, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    // The radius is a length in metres: it is scaled like a point but not shifted by the origin. A
    // radius of 0.15 gives 150.000 in millimetres and 5.906 in inches, provided chooseScale has
    // run.
    out = "BEND\n" + endPoint(end1, d, " BW") + endPoint(end2, d, " BW") + "    CENTRE-POINT " + point(centre) +
          " \n" + "    FABRICATION-ITEM\n" + "    ITEM-CODE _0\n" + weightZero + spec(s) + skeyLine(skey) +
          "    ANGLE " + std::to_string(angle) + "\n" + "    BEND-RADIUS " + number(bendRadius * pcfScale()) + "\n";
    return true;
}

bool PcfWriter::writeConcentricReducer(std::string& out, const Vector& end1, const Vector& end2, double bore1,
                                       double bore2, const std::string& s, const std::string& skey,
                                       const std::string& suffix, int units)
{
    return reducer(out, "REDUCER-CONCENTRIC", "REDCON", end1, end2, bore1, bore2, s, skey, suffix, units);
}

bool PcfWriter::writeEccentricReducer(std::string& out, const Vector& end1, const Vector& end2, double bore1,
                                      double bore2, const std::string& s, const std::string& skey,
                                      const std::string& suffix, int units)
{
    return reducer(out, "REDUCER-ECCENTRIC", "REDECC", end1, end2, bore1, bore2, s, skey, suffix, units);
}

bool PcfWriter::writeReducingTee(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre,
                                 const Vector& branchEnd, double bore1, double bore2, double branchBore,
                                 const std::string& s, const std::string& skey, const std::string& suffix, int units)
{
    return tee(out, "TEERED", end1, end2, centre, branchEnd, bore1, bore2, branchBore, s, skey, suffix, units);
}

bool PcfWriter::writeEqualTee(std::string& out, const Vector& end1, const Vector& end2, const Vector& centre,
                              const Vector& branchEnd, double b, const std::string& s, const std::string& skey,
                              const std::string& suffix, int units)
{
    // One bore serves both run ends and the branch.
    return tee(out, "TEESTR", end1, end2, centre, branchEnd, b, b, b, s, skey, suffix, units);
}

bool PcfWriter::writeGasket(std::string& out, const Vector& end1, const Vector& end2, double b, const std::string& s,
                            const std::string&, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    // The item code and weight are constant text; just the ends, bore and specification vary.
    out = "GASKET\n" + endPoint(end1, d) + endPoint(end2, d) + "    FABRICATION-ITEM\n" + "    ITEM-CODE  1\n" +
          "    WEIGHT  1.00000\n" + "    COMPONENT-ATTRIBUTE2 GASKET\n" + spec(s);
    return true;
}

bool PcfWriter::writeWeld(std::string& out, const Vector& end1, const Vector& end2, double b, const std::string& s,
                          const std::string&, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    // The symbol key parameter is unnamed and ignored; the fixed key goes through skeyLine so that
    // the line has the same form as elsewhere.
    out = "WELD\n" + endPoint(end1, d) + endPoint(end2, d) + skeyLine("WW") + spec(s);
    return true;
}

bool PcfWriter::writeCap(std::string& out, const Vector& end1, const Vector& end2, double b, const std::string& s,
                         const std::string& skey, int units)
{
    chooseScale(units);
    const double d = bore(b, units);
    // Both ends are written as plain end points, without the closed-end lines of the blind flange.
    out = "CAP\n" + endPoint(end1, d) + endPoint(end2, d) + skeyLine(skey) + "    ITEM-CODE FLGBLD6\n" + weightZero +
          spec(s);
    return true;
}
