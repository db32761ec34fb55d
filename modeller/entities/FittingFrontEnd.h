#pragma once
// The fitting road of the 3D window: an unfitted group takes the place of
// the clouds to be fitted, the fit of the group's fit type makes the object
// from the points of the group's clouds, the object replaces the unfitted
// group (taking its name, clouds and catalogue attributes) and is filed into
// the window's active group of its category.

#include "core/Vector.h"

#include <memory>
#include <vector>

class Cloud;
class Global3DEntity;
class RobustFitter;
class ThreeDEntity;
class UnFit;
class threeDrawClass_c;

namespace ModellingControlFunctions {

// The colour of a fitted object that no equipment group receives.
constexpr double structureColour[3] = {1.0, 0.5, 0.0};
// Attempts of the flange and bend fits.
constexpr int fitTrialCount = 10;

// Makes the object of the unfitted entity's fit type from its clouds (an
// unfitted group, or an object being refitted), not yet put in its place;
// null when nothing was fitted. The program installs the fits by kind of
// the 3D window (fitByKind); tests put their own. Unset, nothing is fitted.
using Fitter = Global3DEntity* (*)(ThreeDEntity& unfitted);
Fitter& fitter();

// The pick of an object of the fit type (0: any) for a fit: the entities'
// pick slot when one is set (tests answer through it), else the window's
// own pick, which waits for the user's click. Null when cancelled.
ThreeDEntity* pickFittingObject(threeDrawClass_c* window, int fitType);

// An unfitted group of the fit type on the deepest node common to the
// clouds, with the clouds moved under it; null (with a status message) when
// the clouds share no node, the node is locked, or a flange or dished end
// finds no pipe to hang on.
UnFit* placeUnFit(const std::vector<Cloud*>& clouds, int fitType);

// Puts the fitted object where the unfitted entity was: under its parent,
// with its name, clouds and catalogue attributes, its default connectors
// made. The unfitted entity is deleted; 1. Without object, or when the
// object has no body (it is then deleted), 0 with a status message.
int replaceUnFit(ThreeDEntity* unfitted, Global3DEntity* object);

// Fits the entity by its fit type and files the result into the window's
// active group: an unfitted group, or a fitted object again from its clouds
// (the new object replaces it); a group its pipes first, then its other
// members; a section its members, then itself. Nonzero when something was
// fitted. Clouds and points answer 0.
int confirmRefit(ThreeDEntity* entity);

// Fits the window's active cloud as the fit type: an unfitted group on the
// cloud's node takes the cloud and is fitted. The group that will receive
// the object is asked for first when none is active. When the fit fails the
// cloud goes back where it was, active again, the unfitted group goes, and
// the fit leaves no undo step.
void fitActiveCloud(threeDrawClass_c* window, int fitType);

// The points of the entity's member clouds in the frame of its node; the
// number gathered (out holds exactly those), 0 with a status message when
// there are none.
int retrieveCloudPoints(ThreeDEntity& entity, std::vector<Vector>& out);

// A fitter over the entity's points with the window's fitting values and
// every model parameter the entity holds fixed; 0 (nothing in out) when the
// points or the fitter cannot be had.
int setUpFitter(ThreeDEntity& entity, std::unique_ptr<RobustFitter>& out);

// Hands a fitter set up for a window the place that shows its statistics
// (the window's options dialog, when it has one). Filled by the program;
// unset, a fit shows no statistics.
using FitStatisticsHook = void (*)(threeDrawClass_c* window, RobustFitter& fitter);
FitStatisticsHook& fitStatisticsHook();

// Refits the object with its orientation taken from another object the
// user picks in the window (a plane's normal, the axis of a pipe, cone or
// section), brought into the frame the object is fitted in: a pipe's axis
// angles or a plane's normal become fixed parameters of the fit. Picks of
// objects that give no direction are passed over. -1 when nothing or the
// object itself was picked, else the refit's answer.
int fitWithReferenceOrientation(ThreeDEntity* entity);

// Refits a sphere or pipe with its size from the standards tables: a
// sphere's chosen outer diameter fixes its radius; a pipe's chosen standard
// size fixes its radius and becomes its size text, so that the refitted pipe
// joins the pipework group. -1 when no size was chosen, 0 for another kind
// of object, else the refit's answer.
int refitWithConstraints(ThreeDEntity* entity);

}  // namespace ModellingControlFunctions
