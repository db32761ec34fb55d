#pragma once
// The size tables of the piping classes: for each piping class ("Spec"
// attribute) used by pipework groups, the sizes of the catalogue components
// found in them, written as one text file per class (a diagnostic for
// building the classes' size tables).

#include <map>
#include <string>
#include <utility>

class ThreeDEntity;

// Component key ("ds" "_" "m_rt") to (first size, second size), every
// insertion kept, equal keys in insertion order.
using SpecSizeTable = std::multimap<std::string, std::pair<double, double>>;
// Piping class key ("Spec" attribute, "_AB" appended) to its table. Lives
// for the program's run; repeated collections add to it.
using SpecSizeTables = std::map<std::string, SpecSizeTable>;

SpecSizeTables& pipingClassSizeTables();

// The key under which a group collects: its "Spec" attribute, made safe as a
// file name, followed by "_AB".
std::string pipingClassKey(ThreeDEntity& group);

// Adds the group's objects, and those of its member groups (each under its
// own key), to the tables. Progress lines go to standard output.
void propagateGroupPipingClass(ThreeDEntity& group);

// Writes every table to "<key>.txt" in the working folder: per component key
// a line of minima and a line of maxima. False when some file could not be
// written (the others are written all the same).
bool dumpSpecificationSizes();
