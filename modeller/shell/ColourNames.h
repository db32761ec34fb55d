#pragma once

#include <QColor>

#include <string>

// A colour by name: the X11 colour names the system's option files and
// tables use ("grey80", "NavyBlue", ...), which Qt 6 no longer resolves,
// come from our own table (case and blanks ignored); any other name goes
// to Qt. An unknown name gives an invalid colour.
QColor namedColour(const std::string& name);
// True when the name is in our own table.
bool isKnownColourName(const std::string& name);
