/*
 * Turns a parsed model report into one text, so that two readings of the same bytes can be
 * compared as strings. A reading parses the bytes in a given number of pieces, then writes
 * viewpoints, plans, schema and translation in a fixed order. Default target names draw on a
 * counter that runs on from one reading to the next, so they are written relative to its value at
 * the start of the reading.
 */
#pragma once
// A model report's parsed contents as one text, every value the import
// uses in order, to tell two readings of the same bytes apart. A target's
// default name ("unnamed_" and the next default number) is written relative
// to `firstDefaultNumber`, the number taken just before the reading.

#include "modeller/reports/ModelReport.h"

#include <QByteArray>

#include <cstdio>
#include <string>

namespace model_report_contents {

// Seventeen significant digits are enough to tell any two different doubles apart. As text, a NaN
// also matches another NaN, which == on doubles would not allow, while 0 and -0 stay different.
inline void number(std::string& out, double v)
{
    char text[40];
    std::snprintf(text, sizeof text, " %.17g", v);
    out += text;
}

// Only "unnamed_" followed by nothing but digits is rewritten: with firstDefaultNumber 10,
// "unnamed_12" becomes '#2'. "unnamed_" alone or "unnamed_1a" is kept as it stands.
inline void name(std::string& out, const std::string& n, int firstDefaultNumber)
{
    out += " '";
    const std::string unnamed = "unnamed_";
    if (n.rfind(unnamed, 0) == 0 && n.size() > unnamed.size() &&
        n.find_first_not_of("0123456789", unnamed.size()) == std::string::npos)
        out += "#" + std::to_string(std::stoll(n.substr(unnamed.size())) - firstDefaultNumber);
    else
        out += n;
    out += "'";
}

// Survey point names pass 0 as the base, so a number in them stays absolute: "unnamed_7" gives
// '#7' in every reading.
inline void points(std::string& out, const std::vector<ReportSurveyPoint>& list)
{
    for (const ReportSurveyPoint& s : list) {
        out += "\n  point";
        name(out, s.name, 0);
        number(out, s.position.x);
        number(out, s.position.y);
        number(out, s.position.z);
    }
}

inline std::string text(const ReportContents& c, int firstDefaultNumber)
{
    std::string out;
    for (const ReportViewpoint& v : c.viewpoints) {
        // The two flags are written as digits, so a missing name differs from an empty one.
        out += "viewpoint " + std::to_string(v.hasName) + std::to_string(v.hasMatrix);
        name(out, v.name, 0);
        for (const double m : v.matrix) number(out, m);
        for (const ReportImage& i : v.images) {
            out += "\n image " + std::to_string(i.hasName) + std::to_string(i.hasMatrix);
            name(out, i.name, 0);
            for (const double m : i.matrix) number(out, m);
            for (const TargetPos& t : i.targets) {
                out += "\n  target";
                name(out, t.name, firstDefaultNumber);
                for (const double f : {t.x, t.y, t.elevation, t.azimuth, t.position.x, t.position.y, t.position.z,
                                       t.orientation.x, t.orientation.y, t.orientation.z})
                    number(out, f);
                for (const int k : {int(t.hasOrientation), int(t.typeCode), t.kind, int(t.activeMark), t.flags,
                                    t.symbol, int(t.usedForRegistration), t.registrationStatus1,
                                    t.registrationStatus2, t.residualGrade, int(t.inSurvey), int(t.busy)})
                    out += " " + std::to_string(k);
            }
            points(out, i.surveyPoints);
        }
        points(out, v.surveyPoints);
        out += "\n";
    }
    for (const ReportPlan& p : c.plans) {
        out += "plan";
        name(out, p.fileName, 0);
        for (const double f : {p.origin.x, p.origin.y, p.origin.z, p.direction, p.lowerLimit, p.upperLimit,
                               p.eyeHeight, p.modelRefX, p.modelRefY, p.planRefX, p.planRefY, p.scale})
            number(out, f);
        for (const ReportPicture& q : p.pictures) {
            out += "\n picture";
            name(out, q.fileName, 0);
            for (const double f : {q.position.x, q.position.y, q.position.z, q.direction}) number(out, f);
        }
        out += "\n";
    }
    out += "schema " + std::to_string(c.hasSchema) + " '" + c.schema + "'\n";
    out += "translation " + std::to_string(c.hasSystemTranslation);
    number(out, c.systemTranslation.x);
    number(out, c.systemTranslation.y);
    number(out, c.systemTranslation.z);
    return out + "\n";
}

// One reading: its answer, message, place, contents and how many default
// names it took.
struct Reading {
    bool parsed = false;
    std::string error;
    long long line = 0, column = 0;
    std::string contents;
    // Compared on its own, since a default number may be taken without showing up in the contents.
    int defaultNumbers = 0;

    bool operator==(const Reading& o) const
    {
        return parsed == o.parsed && error == o.error && line == o.line && column == o.column &&
               contents == o.contents && defaultNumbers == o.defaultNumbers;
    }
};

inline Reading read(const QByteArray& bytes, int pieces)
{
    Reading r;
    // This call itself takes a number, hence the extra 1 subtracted below: with first 10 and three
    // names taken (11 to 13), the next call gives 14, and 14 - 10 - 1 = 3.
    const int first = TargetPos::nextDefaultNumber();
    ReportContents contents;
    r.parsed = parseModelReportInPieces(bytes, contents, r.error, r.line, r.column, pieces);
    r.defaultNumbers = TargetPos::nextDefaultNumber() - first - 1;
    // Written even when the parse fails, so whatever a failed reading left in the contents must
    // match too.
    r.contents = text(contents, first);
    return r;
}

}  // namespace model_report_contents
