#pragma once

#include <QUrl>

#include <string>

// Opens the program's manual in the desktop's PDF reader; the argument is not
// used. When the manual is not there, says so (missingManualText); when no
// reader can be started: "Error starting Acrobat Reader\n Please ensure it is
// installed on your computer".
void openHelpManual(int which);
// "The manual <path> was not found.\n Please ensure it is installed on your
// computer".
std::string missingManualText(const QString& path);

// The desktop's URL opener, replaceable so tests need no desktop.
using UrlOpenerEntry = bool (*)(const QUrl& url);
UrlOpenerEntry setUrlOpenerEntry(UrlOpenerEntry entry);
// The manual's path (the options' help directory and "manual.pdf").
QString helpManualPath();
