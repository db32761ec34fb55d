#pragma once
// The two fonts every window, list and menu of the program uses.

#include <QFont>
#include <QStringList>

class QFontDatabase;

extern QFont* programFont;       // point size 11
extern QFont* programSmallFont;  // the same family at 8 points

// The families the font system offers, smoothly scalable in the style
// "Normal"; replaceable so that a test can offer its own list.
using ScalableFamiliesEntry = QStringList (*)();
ScalableFamiliesEntry setScalableFamiliesEntry(ScalableFamiliesEntry entry);

// out := the first preferred family ("Helvetica", "Times", ... "Arial") that
// is among the scalable families, at pointSize: 0. None: Helvetica, 1.
int chooseFont(QFontDatabase& database, QFont& out, int pointSize);
int chooseFont(QFont& out, int pointSize);
// Creates both program fonts; freeProgramFonts deletes them.
void createProgramFonts();
void freeProgramFonts();
