#pragma once
// Steel sections measured from picks in a bubble view: the sizes of a
// traced member measured from its points in the member's own frame, before
// the catalogue section is chosen and built.

#include <string>
#include <vector>

#include "core/Vector.h"

class BubbleViewer;
class MeasuringLineDataT;
class RotVkNode;
class ThreeDEntity;
class TraceScan;
class threeDrawClass_c;
struct PipeFitPlace;

// The member kinds of the structural measuring run.
enum BubbleSectionKind {
    SectionIBeam = 6,
    SectionChannel = 7,
    SectionBox = 8,
    SectionRound = 9,
    SectionAngle = 10
};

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

template <typename T>
class Delta;

// The visible face of a traced member and the member's own frame.
struct SectionFace {
    Vector axis;        // along the member, turned so that it points away from the scanner's side
    Vector middle;      // the middle of the pick line
    Vector view;        // unit direction from the scanner to the middle
    Vector faceNormal;  // first face plane: faceNormal . p = faceDistance, distance >= 0
    double faceDistance = 0;
    Vector across;       // unit (axis x faceNormal), towards the scanner's view
    Vector refitNormal;  // the face plane fitted again between the face's edges
    double refitDistance = 0;
    double lower = 0, upper = 0;  // the face's edges across the member (first frame)
    double length = 0;            // between the picks
    // The member frame: rows along, across and out of the face (R); local
    // points are -R (p - origin), so points behind the face have z < 0.
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vector origin;       // the centre of the face inliers' box
    double width = 0;    // 4 x the mean |y| of the face inliers
    int facePoints = 0;  // face inliers
};

// Common stages of a section fit over a traced member: the face strip
// within 3 cm of the pick line fitted as a plane, the face points within
// 1.5 cm of it cut to the face's edges and fitted again, the member frame
// from their principal axes and the face width. False, with "Insufficient
// data. Fitting aborted!" told, when the trace or a plane fit gives nothing.
bool measureSectionFace(Delta<int>& delta, SectionFace& face);

// A point in the member frame (-R (p - origin)) and back.
Vector toSectionFrame(const SectionFace& face, const Vector& p);

// Every spine point walked sideways again (up to 399 pixels a side) in the
// member frame: its position becomes local, and the pixels whose local
// points lie in the member's box (length along, width across, depth
// behind; no more than 4 cm before the face) fill its side arrays with
// their local points.
void walkSectionBox(Delta<int>& delta, const SectionFace& face, double length, double width, double depth);

// The second face behind the visible one from the gathered local points
// (buffer C, count of them): kind 8 those behind the face, others those
// within 8 cm across, 3 cm to limit - 1 cm deep; fitted as a plane in the
// scan frame (normal . p = distance >= 0). False when there is no plane.
bool fitFlangePlane(Delta<int>& delta, const SectionFace& face, int count, double limit, Vector& normal,
                    double& distance, int kind);

// The angle (degrees) at which the scanner sees the member's face, in the
// cross-section through the member's middle: 0 face on.
double sectionViewAngle(const SectionFace& face);

// What the measuring of a section seen from its face (orientation not 1)
// finds: the depth behind the face (-1 none), whether a second face was
// fitted, where the section is placed and its frame (rows along, across,
// out of the face), and whether the second face lies on the far side.
struct SectionDepth {
    double viewAngle = 0;
    double depth = -1;
    bool secondFace = false;
    bool farSide = false;
    Vector secondNormal;
    double secondDistance = 0;
    Vector placement;
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double width = 0;
    // Measured along the flange (orientation 1): the second face is the web.
    bool alongFlange = false;
    // A channel seen from the back of its web (along the flange only).
    bool seenFromBack = false;
};

// The depth and second face of a member (kinds 6, 7, 8, 10) whose face was
// measured: the member walked again in its box (length, 1.15 x the face
// width, 1 m deep), the depth from the histogram of its kind and, when the
// view angle shows it, the second face fitted and the placement moved onto
// the edge where the faces meet. False when the faces do not meet.
bool measureSectionDepth(Delta<int>& delta, const SectionFace& face, int kind, SectionDepth& out);

// The depth and web of a member measured along its flange (orientation 1;
// kinds 6, 7, 10): the points 2 to 25 cm off the face give the flange
// width, the web's height behind the face (the upper middle of 6 cm slices)
// and the web plane; the flange's plane across gives the depth; the section
// sits where the web meets the face. False when a plane is missing or the
// planes do not meet.
bool measureSectionAlongFlange(Delta<int>& delta, const SectionFace& face, int kind, SectionDepth& out);

// The first rising peak of counts holding more than a fifth of all: bins of
// 2 cm over |y| (bins counts), where the counts start to fall after rising;
// its |y| (bin x 0.02), or -1 when no peak holds that many.
double firstHeldPeak(const int* bins, int count, int total);

// The chosen section's sizes ("h", "w", "wb", "fg" of its name) placed on
// the measured member: an I section onto its web's middle (half the web
// thickness along the second face's normal), a channel onto its web (the
// whole thickness, none seen from the far side or the back), a box turned
// a quarter about its axis when its height and width fit the measured width
// and depth the other way round, and centred across the face when only its
// face was seen, an angle seen from inside moved onto its outer corner.
void refineSectionPlacement(int kind, const std::string& name, const SectionFace& face, SectionDepth& depth);

// With the structure constraints on: the frame's face normal and width axis
// taken to world through the node's rotation (p' = M p, 3 x 3 row-major),
// each snapped to a coordinate axis within 20 degrees, the frame rebuilt
// from them (the width axis kept square to the normal) and taken back.
void snapSectionFrame(double rotation[9], const double nodeRotation[9]);

// The catalogue's side of a section fit, installed by the program (and by
// tests): the catalogue size s of a kind in a standard, the section chosen
// for the measured depth and width among categories (empty: cancelled),
// whether a name is a known section (in the model's standard of the kind
// unless the name carries its own), and the section object built in a
// node. Unset, a section cannot be sized, chosen or built.
struct SectionCatalogue {
    double (*expectedSize)(const std::string& standard, int kind) = nullptr;
    std::string (*choose)(const std::vector<int>& categories, double depth, double width) = nullptr;
    bool (*isKnown)(const std::string& name, const std::string& standard) = nullptr;
    ThreeDEntity* (*build)(threeDrawClass_c* window, RotVkNode* node, int category, double length,
                           const Vector& placement, const double rotation[9], const std::string& name) = nullptr;
};
SectionCatalogue& sectionCatalogue();

// The catalogue categories a kind is chosen from (the first builds it).
std::vector<int> sectionCategories(int kind);

// One section of a traced member (kinds 6, 7, 8, 10) seen from its face:
// measured, chosen from the catalogue and built in the place's node; null
// when it was not (the reason told where the user must know it).
ThreeDEntity* fitSectionFromTrace(Delta<int>& delta, const PipeFitPlace& place, int kind, int orientation);

// The structural measuring run's members made into sections once its pick
// loop ends, one entry per measured object (null where none was made); the
// new sections go into the active structure group, coloured as structure,
// when there is one. A model standard set to none ends the run at once.
std::vector<ThreeDEntity*> buildStructuralElementsOver(TraceScan* scan, const PipeFitPlace& place,
                                                       MeasuringLineDataT& line);
// The same over a viewer's scan (its mixed-pixel mask computed first when
// it has none).
std::vector<ThreeDEntity*> buildStructuralElements(BubbleViewer* viewer, const PipeFitPlace& place,
                                                   MeasuringLineDataT& line);
