#pragma once
// The fitting road of the 3D window: an unfitted group takes the place of
// the clouds to be fitted, the fitter of the fit type makes the object from
// the unfitted group's clouds, and the object replaces the unfitted group,
// taking its name, clouds and catalogue attributes.

#include <vector>

class Cloud;
class Global3DEntity;
class ThreeDEntity;
class UnFit;
class threeDrawClass_c;

namespace ModellingControlFunctions {

// Makes the object of the unfitted group's fit type from its clouds (the
// window installs the fitters; tests their own); null when nothing was fitted.
using Fitter = Global3DEntity* (*)(UnFit& unfit);
Fitter& fitter();

// An unfitted group of the fit type on the node common to the clouds, with
// the clouds moved under it; null (with a status message) when the clouds
// share no node, the node is locked, or a flange or dished end finds no pipe.
UnFit* createUnFitForClouds(const std::vector<Cloud*>& clouds, int fitType);

// Puts the fitted object where the unfitted group was: under its parent,
// with its name, clouds and catalogue attributes, its default connectors
// made. The unfitted group is deleted; 1. Without object, or when the object
// has no body (it is then deleted), 0 with a status message.
int replaceUnFit(UnFit* unfit, Global3DEntity* object);

// Fits (or, after asking, refits) the entity: an unfitted group at once; a
// fitted object after the question, from its clouds; a group its pipes first,
// then its other members. Nonzero when something was fitted; history states
// noted here. Clouds and points answer 0.
int confirmRefit(ThreeDEntity* entity);

// Fits the window's active cloud as the fit type: an unfitted group on the
// cloud's node takes the cloud and is fitted. The group that will receive
// the object is asked for first when none is active. When the fit fails the
// cloud goes back where it was, active again, and the unfitted group goes.
void fitActiveCloud(threeDrawClass_c* window, int fitType);

// The fitter that takes its orientation from a reference object.
using ReferenceFitter = Global3DEntity* (*)(UnFit& unfit, ThreeDEntity& reference);
ReferenceFitter& referenceFitter();

// Asks for the object that gives the reference orientation (a pick in the
// window) and fits the unfitted group with it: 1 fitted, 0 not, -1 when
// nothing or the entity itself was picked.
int fitWithReferenceOrientation(ThreeDEntity* entity);

}  // namespace ModellingControlFunctions
