#pragma once
// Steel sections measured from picks in a bubble view: the sizes of a
// traced member measured from its points in the member's own frame, before
// the catalogue section is chosen and built.

#include "core/Vector.h"

// The member kinds of the structural measuring run.
enum BubbleSectionKind { SectionIBeam = 6, SectionChannel = 7, SectionBox = 8, SectionRound = 9, SectionAngle = 10 };

// How far from the spine the trace of a member walks: the catalogue size s
// of the model's standard times 1.05, or half of it times 1.1 for a
// section measured along its flange (orientation 1; not boxes); round
// sections always 0.6.
double sectionRadiusBound(int kind, double catalogueSize, int orientation);

// The face's edges across the member from the face points' y (member
// frame, the spine at y = 0): 1 cm bins from 3 cm below the lowest; from
// the bin of y = 0 the first bin up and the first bin down holding less
// than 15 % of the fullest bin give the edges; an edge not found stays 0.
// False when there are no points.
bool sectionFaceEdges(const double* ys, int count, double& lower, double& upper);

// Whether a second face is fitted, by kind, from the viewing angle t
// (degrees), the measured depth, the half face width and the distance of
// the member's middle from the scanner.
bool sectionWantsSecondFace(int kind, double viewAngle, double depth, double halfWidth, double distance);
