#pragma once
// A plain text list of pipes by end points and radius, read into a node as
// one pipe object per "Pipe" line:
//   Pipe x1 y1 z1 x2 y2 z2 r     a pipe, shifted by the current offset
//   Offset dx dy dz              the offset of the following pipe lines
// Fields are split at runs of double quote, blank, tab, comma, semicolon,
// "(" and ")"; keywords are case-sensitive and any other line is ignored.
// Lines count from 0 and name their pipe ("Pipe" and the line number). A
// "Pipe" line with fewer than seven values or an "Offset" line with fewer
// than three is skipped (it still counts); lines may be of any length.

#include "core/Vector.h"

#include <string>
#include <vector>

class RotVkNode;

struct PipeListEntry {
    std::string name;
    Vector start;
    Vector end;
    double radius = 0.0;
};

// The pipes the text of a pipe list describes, in file order.
std::vector<PipeListEntry> parsePipeList(const std::string& text);

// Builds the file's pipes under the node (through the node's window when it
// has one): 1 after the whole file was read, -1 when it cannot be opened.
int readPipeList(const char* fileName, RotVkNode* node);
// The same reader under the command object's name for it.
int readPipeListFile(const char* fileName, RotVkNode* node);
