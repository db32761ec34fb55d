#pragma once
// Names as the bytes they are, through QString. A model's names (viewpoints,
// scans, targets) are kept as bytes: usually UTF-8, but a scan file named on
// an older system may carry Latin-1 bytes ("caf\xE9.wzc"). Text stores that
// go through QString (the SQL drivers, the XML reader) need a character for
// each of them, and QString::fromStdString would make every such byte U+FFFD.
//
// The encoding: valid UTF-8 becomes its characters, as fromStdString gives
// them, so stored UTF-8 names read as before. Every other byte b becomes the
// private-use character U+EF00 + b; so does each byte of a valid character in
// U+EF80..U+EFFF, so that such a character comes back as itself and the
// encoding keeps every byte string.

#include <QString>

#include <string>
#include <string_view>

QString byteTextToQString(const std::string& bytes);
std::string byteTextFromQString(const QString& text);
// The same as byteTextFromQString(QString::fromUtf8(utf8)) for text that is
// valid UTF-8 (what an XML parser hands over), without the QString: every
// character stays as its bytes but U+EF80..U+EFFF, which becomes its byte.
// A byte that is not part of valid UTF-8 becomes one U+FFFD.
std::string byteTextFromUtf8(std::string_view utf8);
