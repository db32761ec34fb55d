/*
 * Builds the text of a project file piece by piece and writes it to disk. The pieces share no
 * state: the caller owns one string, starts it with pxrHeaderText, appends a viewpoint for each
 * scan or grid, and adds the closing model tag itself. writeProjectFile then appends a checksum
 * comment and converts the line ends. The translation from systemTranslationOf must be the same in
 * the header and in every viewpoint, since the header states what the viewpoint matrices have had
 * subtracted.
 */
#include "ProjectFileWriter.h"

#include "core/PlaneLineGeometry.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"
#include "core/PathFunctions.h"
#include "scan/images/WZCImageCore.h"

#include <cmath>
#include <cstdio>

const char* const pxrWriterVersion = "4.0.0.12";

namespace {

// The header appends "/model", "/image" and so on to this. XML compares namespace names as plain
// strings, so a change here makes every element a different one to a namespace-aware reader.
const char* const namespaceBase = "http://www.ferrowin.org/pxr";

std::string fixed16(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.16f", v);
    return buffer;
}

// Six significant digits without trailing zeros: 0.01 stays "0.01", and 5412300 becomes
// "5.4123e+06". Offsets in whole hundreds stay exact below 100 million.
std::string general6(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// Each row starts with a line feed and none follows the last, so the caller can put the closing
// quote directly after the final number.
void matrixRows(std::string& text, const double m[16])
{
    for (int row = 0; row < 4; ++row) {
        text += "\n";
        for (int col = 0; col < 4; ++col) {
            if (col)
                text += "\t";
            text += fixed16(m[row * 4 + col]);
        }
    }
}

}  // namespace

// Leaves the model element open for the viewpoints that follow. The one written here, Survey, has
// an identity matrix and no image element.
std::string pxrHeaderText(const std::string& modelName, int rowCount, const std::array<double, 3>& t)
{
    const std::string q = "\"";
    std::string text;
    text += "<?xml version=" + q + "1.0" + q + " encoding=" + q + "ISO-8859-1" + q + "?>\n";
    text += std::string("<!-- This file created by Ferrowin ") + pxrWriterVersion + "-->\n";
    text += "<model\n";
    text += "   xmlns = " + q + namespaceBase + q + "\n";
    text += "   xmlns:Model = " + q + namespaceBase + "/model" + q + "\n";
    text += "   xmlns:Viewpoint = " + q + namespaceBase + "/modelviewpoint" + q + "\n";
    text += "   xmlns:Image = " + q + namespaceBase + "/image" + q + "\n";
    text += "   xmlns:Target = " + q + namespaceBase + "/target" + q + "\n";
    // numViewpoints counts the rows plus the survey viewpoint, whatever
    // viewpoints follow, and the survey viewpoint's index is always 2, so
    // that from four scans on it repeats a scan's index. Stored project
    // files have this form, and the modelling program's import takes
    // neither as a count or a key: it adds one viewpoint per viewpoint
    // element, in file order.
    text += "   numViewpoints=" + q + std::to_string(rowCount + 1) + q + ">\n";
    text += "   <Model:filename>" + xmlEscape(modelName) + "</Model:filename>\n";
    text += "   <tolerance units=" + q + "metres" + q + ">" + general6(0.01) + "</tolerance>\n";
    text += "   <SystemTranslation>" + general6(t[0]) + "," + general6(t[1]) + "," + general6(t[2]) +
            "</SystemTranslation>\n";
    text += "   <viewpoint viewpointMatrix=" + q + "1.00000000\t0.00000000\t0.00000000\t0.00000000 \n";
    text += "   0.00000000\t1.00000000\t0.00000000\t0.00000000\n";
    text += "   0.00000000\t0.00000000\t1.00000000\t0.00000000\n";
    text += "   0.00000000\t0.00000000\t0.00000000\t1.00000000" + q + " index=" + q + "2" + q + " numImages=" + q +
            "1" + q + " >\n";
    text += "   <Viewpoint:name>Survey</Viewpoint:name>\n";
    text += "   </viewpoint>\n";
    return text;
}

namespace {

// Stops inside the image start tag, before its ">", because scans and grids continue it with
// different attributes. The caller must finish that tag and close both image and viewpoint.
void viewpointStart(std::string& text, int index, const double matrix[16], const std::string& imageName)
{
    const std::string q = "\"";
    text += "   <viewpoint\n";
    text += "      index = " + q + std::to_string(index) + q + "\n";
    text += "      numImages = " + q + "1" + q + "\n";
    text += "         viewpointMatrix = " + q;
    matrixRows(text, matrix);
    text += q + ">\n";
    text += "      <Viewpoint:name>" + xmlEscape(pathBaseName(imageName)) + "</Viewpoint:name>\n";
    text += "      <image\n";
    text += "         index = " + q + "0" + q + "\n";
    text += "         Image:name = " + q + "./" + xmlEscape(imageName) + q + "\n";
    text += "         imageMatrix = " + q;
    // The image is not moved relative to its viewpoint; the whole pose is in viewpointMatrix.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    matrixRows(text, identity);
    text += q + "\n";
}

}  // namespace

void writeScanViewpoint(std::string& text, int index, WZCImageCore& scan, const std::string& imageName,
                        const std::array<double, 3>& t)
{
    const std::string q = "\"";
    const Vector position = scan.getScannerPosition(), orientation = scan.getScannerOrientation();
    double matrix[16];
    // The offset comes off the position only; the orientation is passed on unchanged.
    transformFromRotvec(orientation, Vector(position.x - t[0], position.y - t[1], position.z - t[2]), matrix);
    viewpointStart(text, index, matrix, imageName);
    const TargetTable& targets = scan.getTargets();
    text += "         numTargets = " + q + std::to_string(targets.size()) + q + "\n";
    // The image tag is still open here, so the header text lands among its attributes and has to
    // bring the closing ">" before the child elements below.
    std::string header = scan.dumpHeader();
    if (header.empty() || header.back() != '\n')
        header += "\n";
    text += header;
    text += "         <Image:filename>./" + xmlEscape(imageName) + "</Image:filename>\n";
    int m = 0;
    for (const auto& [name, target] : targets) {
        text += "         <target index = " + q + std::to_string(m++) + q + "\n";
        // Target positions are written as the scan holds them, without subtracting the offset.
        text += "         targetPositionLocal = " + q;
        text += fixed16(target.position.x) + "\t" + fixed16(target.position.y) + "\t" + fixed16(target.position.z) +
                "\t" + q + "\n";
        text += "         warning=" + q + "No correspondence with survey data exists!" + q + ">\n";
        text += "            <Target:name>" + xmlEscape(name) + "</Target:name>\n";
        text += "         </target>\n";
    }
    text += "      </image>\n";
    text += "   </viewpoint>\n";
}

void writeGridViewpoint(std::string& text, int index, const std::string& gridPath, const double H[16],
                        const std::array<double, 3>& t)
{
    const std::string q = "\"";
    double matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = H[i];
    // Only the translation column changes: with an offset of 5412300, an x of 5412345 becomes 45.
    matrix[3] -= t[0];
    matrix[7] -= t[1];
    matrix[11] -= t[2];
    const std::string name = pathFileName(gridPath);
    viewpointStart(text, index, matrix, name);
    // A grid has no targets and no scan header to add, so the image tag is closed at once.
    text += "         numTargets = " + q + "0" + q + ">\n";
    text += "         <Image:filename>./" + xmlEscape(name) + "</Image:filename>\n";
    text += "      </image>\n";
    text += "   </viewpoint>\n";
}

// XORs and counts the bytes, leaving out a carriage return that stands before a line feed, so the
// result is the same with either kind of line end. "A\n" and "A\r\n" both give 65 ^ 10 = 75 and a
// count of 2.
std::string checksumComment(const std::string& text)
{
    unsigned check = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        check ^= static_cast<unsigned char>(text[i]);
        ++count;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "<!--%3u%10zu-->\n", check & 0xFFu, count);
    return buffer;
}

bool writeProjectFile(const std::string& path, const std::string& text)
{
    // The checksum covers the text before it, not its own comment.
    const std::string all = text + checksumComment(text);
    std::string crlf;
    crlf.reserve(all.size() + all.size() / 20);
    for (char c : all) {
        // Expects bare line feeds: a carriage return already in the text would be doubled.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    ReplaceFile file(path, true);
    if (!file.isOpen())
        return false;
    file.out() << crlf;
    return file.commit();
}

// Turns the summed positions into an offset in whole hundreds, or zero when the mean lies within
// 1500 of the origin. A sum of (4000, 100, -260) over 2 positions has the mean (2000, 50, -130),
// about 2005 long, and gives (2000, 0, -100).
std::array<double, 3> systemTranslationOf(const std::array<double, 3>& sum, int count)
{
    if (count <= 0)
        return {0, 0, 0};
    std::array<double, 3> mean = {sum[0] / count, sum[1] / count, sum[2] / count};
    const double length = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
    // Written as a negated comparison so that a length that is not a number also gives zero.
    if (!(length > 1500))
        return {0, 0, 0};
    // trunc rounds towards zero, so positive and negative coordinates are treated alike.
    for (double& c : mean)
        c = std::trunc(c / 100) * 100;
    return mean;
}
