#pragma once

#include <QIODevice>

#include <string>

class QFile;

// Files opened by their exact name bytes. Qt 6 on this platform turns every
// QString file name into UTF-8, so a name that is not valid UTF-8 (a Latin-1
// "caf\xE9.wzc" from an older machine) cannot pass through a QString without
// becoming another name. These take the suite path, open the descriptor
// themselves and hand it to Qt.

// Opens `file` on `path` (a suite path, translated here) with QFile's own
// mode rules: WriteOnly creates and truncates, ReadWrite creates a missing
// file, ExistingOnly refuses to create, Append and Truncate as in QFile. A
// directory is refused. False (errno set) when the file cannot be opened.
bool openNativeFile(QFile& file, const std::string& path, QIODevice::OpenMode mode);
