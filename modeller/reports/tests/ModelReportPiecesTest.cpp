// A large report is read in pieces at once; whatever the text holds, the
// contents, the targets' default names and the messages must be those of
// one pass over it.

#include "fuzz/model_report_contents.h"
#include "modeller/reports/ModelReport.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds a synthetic report as text, turns it into a table of awkward variants and reads each one
// through model_report_contents::read, first in one piece and then with other piece counts. The
// one-piece reading is the reference: its success is checked against a list of cases that must
// fail, and the other readings must then equal it field by field. The small builders give the
// parts that report() joins around the text a case adds. They share no state, so equal arguments
// give equal bytes.
std::string matrix(int seed)
{
    std::string m;
    // std::to_string writes six decimals, so seed 0 runs from "-3.000000" and "-1.500000" up to
    // "19.500000", with no space before the first number.
    for (int i = 0; i < 16; ++i) m += (i ? " " : "") + std::to_string(seed * 0.25 + i * 1.5 - 3);
    return m;
}

// A viewpoint of three scans. Every third target has no name of its own (it
// keeps its default one) and the second scan lists more targets than it
// says it has.
std::string viewpoint(int v, const std::string& nl, const std::string& inside)
{
    std::string t = "<viewpoint viewpointMatrix=\"" + matrix(v) + "\">" + nl + "<Viewpoint:name>Station " +
                    std::to_string(v) + "</Viewpoint:name>" + nl;
    for (int s = 0; s < 3; ++s) {
        t += "<image Image:name=\"Scans\\s" + std::to_string(v) + "_" + std::to_string(s) + ".wzc\" imageMatrix=\"" +
             matrix(v + s) + "\" numTargets=\"" + std::to_string(s == 1 ? 2 : 4) + "\">" + nl;
        for (int k = 0; k < 4; ++k) {
            t += "<target targetPositionLocal=\"" + std::to_string(k) + " 0.5 " + std::to_string(v) + "\" posX=\"" +
                 std::to_string(k * 3) + "\" posY=\"7.25\" elev=\"-0.5\" azi=\"1e-3\" activeNormal=\"" +
                 std::to_string(k % 2) + "\" targetNormal=\"0,0,1\" targetType=\"" + std::to_string(k) +
                 "\" targetOrientation=\"2\">";
            // For one k the three scans give v + s + k three different remainders, so a viewpoint
            // leaves 4 of its 12 targets unnamed. In viewpoint 0 these are targets 0 and 3 of scan
            // 0, target 2 of scan 1 and target 1 of scan 2.
            if ((v + s + k) % 3 != 0) t += "<Target:name>T" + std::to_string(k) + "</Target:name>";
            t += "</target>" + nl;
        }
        if (s == 2)
            t += "<surveyPoint><SurveyPoint:name>P" + std::to_string(v) +
                 "</SurveyPoint:name><SurveyPoint:vector><SurveyPoint:x>1.5</SurveyPoint:x>"
                 "<SurveyPoint:y>2</SurveyPoint:y><SurveyPoint:z>-3</SurveyPoint:z></SurveyPoint:vector></surveyPoint>" +
                 nl;
        t += "</image>" + nl;
    }
    return t + inside + "</viewpoint>" + nl;
}

std::string plan(int n, const std::string& nl)
{
    return "<plan origin=\"1 2 3\" direction=\"" + std::to_string(n) + "\" scale=\"0.5\"><plan:filename>plan" +
           std::to_string(n) + ".dxf</plan:filename><picture picPos=\"4 5 6\" direction=\"7\"><picture:filename>p" +
           std::to_string(n) + ".jpg</picture:filename></picture></plan>" + nl;
}

// A report of 40 viewpoints with plans, schemas and translations between
// them; `before` puts text before a viewpoint (40: before the root's end),
// `between` before every viewpoint and `inside` at the end of every one, so
// that wherever the text is cut the next viewpoint tag text is theirs.
struct Parts {
    std::map<int, std::string> before;
    std::string between, inside;
};
std::string report(const Parts& parts, const std::string& nl = "\n",
                   const std::string& declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                   const std::string& root = "model")
{
    std::map<int, std::string> at = {
        {0, "<schema>first</schema>" + nl + plan(0, nl)},
        {6, plan(6, nl) + "<SystemTranslation>10,20,30</SystemTranslation>" + nl},
        {21, "<schema>second</schema>" + nl + "<SystemTranslation>1,2</SystemTranslation>" + nl},
        {33, plan(33, nl)},
    };
    // The text of a case is appended, so at viewpoint 0 it follows the first schema and plan and
    // does not replace them.
    for (const auto& [v, text] : parts.before) at[v] += text;
    std::string t = declaration + nl + "<" + root + " version=\"2\">" + nl;
    // The loop runs one past the last viewpoint: pass 40 writes the text of `at` alone, still
    // inside the root. operator[] gives an empty string for a position without text.
    for (int v = 0; v <= 40; ++v) {
        t += at[v];
        if (v < 40) t += parts.between + viewpoint(v, nl, parts.inside);
    }
    return t + "</" + root + ">" + nl;
}

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    // Only the first occurrence is changed. "Station 20" is found in viewpoint 20 and not in
    // viewpoint 2, whose name is followed by a tag. A text without `what` comes back unchanged.
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

TEST(ModelReportPieces, EveryTextReadsAsInOnePass)
{
    const std::string plain = report({});
    // Viewpoint tag texts making most of the report, so that the cuts fall
    // among them.
    const std::string tags = repeated("<viewpoint/>\n", 40000);
    struct Case {
        const char* what;
        std::string text;
    };
    // A Parts list gives before, between and inside in that order, and {} leaves all three empty.
    // `tags` comes to 520,000 bytes, 40,000 times 13. Escapes such as \xe9 put single bytes into
    // the text whatever encoding the declaration names, so some cases agree with their declaration
    // and others do not.
    const Case cases[] = {
        {"plain", plain},
        {"CR LF line ends", report({}, "\r\n")},
        {"no declaration", report({}, "\n", "")},
        {"Latin-1 bytes in a name", replaced(plain, "Station 20", "Station \xe9t\xe9")},
        {"UTF-8 beyond ASCII", replaced(report({}, "\n", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), "Station 20",
                                        "Station \xc3\xa9t\xc3\xa9")},
        {"another encoding's bytes",
         replaced(report({}, "\n", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"), "Station 20", "Station \xc3\xa9")},
        {"bytes beyond ASCII in an ASCII text",
         replaced(report({}, "\n", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"), "Station 20", "Station \xc3\xa9")},
        {"a comment full of viewpoint tags", report({{{0, "<!-- " + tags + " -->"}}, "", ""})},
        {"a CDATA section full of viewpoint tags", report({{{0, "<schema><![CDATA[" + tags + "]]></schema>"}}, "", ""})},
        {"viewpoints in comments", report({{}, "<!-- <viewpoint><image Image:name=\"x.wzc\"/></viewpoint>\n<viewpoint/> -->\n", ""})},
        {"viewpoint tags in CDATA", report({{}, "", "<Viewpoint:name><![CDATA[<viewpoint >]]></Viewpoint:name>"})},
        {"viewpoint tags in instructions", report({{}, "<?note <viewpoint ?>\n", ""})},
        {"viewpoints in scans", report({{}, "", "<image Image:name=\"inner.wzc\"><viewpoint><Viewpoint:name>inner"
                                                "</Viewpoint:name><image Image:name=\"deep.wzc\"/></viewpoint></image>"})},
        {"viewpoints in other elements",
         report({{}, "<group><viewpoint><Viewpoint:name>grouped</Viewpoint:name></viewpoint></group>\n", ""})},
        {"the root is a viewpoint", report({}, "\n", "", "viewpoint")},
        {"names that only begin as a viewpoint's", report({{{11, "<viewpoint/>"}}, "<viewpoints/><viewpointX/>\n", ""})},
        {"white space after the tag's name", replaced(plain, "<viewpoint viewpointMatrix", "<viewpoint\n\tviewpointMatrix")},
        {"a document type with defaults",
         report({}, "\n", "<?xml version=\"1.0\"?><!DOCTYPE model [<!ATTLIST target activeNormal CDATA '1'>]>")},
        {"a mismatched end tag part way", replaced(plain, "Station 25</Viewpoint:name>", "Station 25</Viewpoint:nam>")},
        {"an undeclared entity part way", replaced(plain, "Station 22", "Station &w;")},
        {"a control byte part way", replaced(plain, "Station 17", "Station \x01")},
        {"the root closed part way", report({{{20, "</model>\n"}}, "", ""})},
        {"a second root after the first", plain + "<model><viewpoint/></model>\n"},
        {"the root never closed", plain.substr(0, plain.rfind("</model>"))},
        {"a text cut inside a viewpoint", plain.substr(0, plain.size() / 2)},
    };
    // Matched with `what` by exact spelling: a case that is missing here is expected to parse.
    const std::set<std::string> notWellFormed = {
        "a mismatched end tag part way",
        "an undeclared entity part way",
        "a control byte part way",
        "the root closed part way",
        "a second root after the first",
        "the root never closed",
        "a text cut inside a viewpoint",
        "bytes beyond ASCII in an ASCII text",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = QByteArray::fromStdString(c.text);
        const model_report_contents::Reading once = model_report_contents::read(bytes, 1);
        // The reference itself is checked first, since two readings that both fail wrongly would
        // still agree with each other. A failed ASSERT ends the whole test, so the cases after it
        // are then not run.
        ASSERT_EQ(once.parsed, notWellFormed.count(c.what) == 0) << once.error;
        if (once.parsed) {
            // A lower bound and not an exact count, as some cases add scans and viewpoints of
            // their own.
            EXPECT_GE(once.defaultNumbers, 40 * 10);
        }
        for (const int pieces : {2, 3, 5, 8, 0}) {
            SCOPED_TRACE(pieces);
            const model_report_contents::Reading inPieces = model_report_contents::read(bytes, pieces);
            EXPECT_EQ(inPieces.parsed, once.parsed);
            // A fault met in a later piece must carry the message, line and column it has in the
            // whole text, not a position counted from the start of that piece.
            EXPECT_EQ(inPieces.error, once.error);
            EXPECT_EQ(inPieces.line, once.line);
            EXPECT_EQ(inPieces.column, once.column);
            // Compared beside the contents, so a reading in pieces that takes more or fewer
            // default names than the single pass fails here even where the contents agree.
            EXPECT_EQ(inPieces.defaultNumbers, once.defaultNumbers) << "default names taken";
            EXPECT_EQ(inPieces.contents, once.contents);
        }
    }
}

}  // namespace
