#pragma once

#include <array>
#include <string>

class WZCImageCore;

// The project file (".pxr") that the modelling program opens to create one
// viewpoint per converted scan. The text is built with "\n" line ends; the
// file carries CR LF, and its checksum comment counts each line end as one
// character.

extern const char* const pxrWriterVersion;  // "4.0.0.12"

// Lines 1 to 18: declaration, creator, model start tag with its
// namespaces and viewpoint count, file name, tolerance, system translation
// and the survey viewpoint.
std::string pxrHeaderText(const std::string& modelName, int rowCount, const std::array<double, 3>& translation);
void writeScanViewpoint(std::string& text, int index, WZCImageCore& scan, const std::string& imageName,
                        const std::array<double, 3>& translation);
void writeGridViewpoint(std::string& text, int index, const std::string& gridPath, const double transform[16],
                        const std::array<double, 3>& translation);

// "<!--" xor (3 wide) count (10 wide) "-->" and a line end, over the text.
std::string checksumComment(const std::string& text);
// The text with CR LF line ends and its checksum comment, written whole or
// not at all; false (file untouched) when it cannot be written.
bool writeProjectFile(const std::string& path, const std::string& text);

// The mean scanner position, truncated to whole hundreds when it is longer
// than 1500; zero otherwise.
std::array<double, 3> systemTranslationOf(const std::array<double, 3>& sum, int count);
