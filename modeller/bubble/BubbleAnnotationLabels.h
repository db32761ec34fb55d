#pragma once
// Annotation labels in the bubble view: their texts, the rule of their
// size (their place is kept on the picture by clampLabelPosition), and the change sequence that writes a moved, resized or
// recoloured label back to the annotation store.

#include <string>

struct AnnotationEnd;
class Annotation;
class AnnotationStore;

// The label of an end: measurement (110) "<name> start" or "<name> end",
// tie-in (111) "<name>", labelled (112) "<category>: <name>", with "\n"
// after it when the annotation's value is shown (valueNotShown tells which).
// Empty for an end without an annotation and for other kinds.
std::string annotationLabelText(const AnnotationEnd* end, bool& valueNotShown);
// A label grows by step; it shrinks only from above 6 points.
int resizedLabelPointSize(int pointSize, int step);
// Writes the annotation's label places and fonts back: the store locked and
// brought up to date (the edit kept over what the refresh read), the
// database rows updated with bound values, the store saved and unlocked on
// every path once it was locked. False with the reason when the store could
// not be locked (nothing is written then) or the update or save failed.
bool saveLabelChange(AnnotationStore* store, Annotation* annotation, std::string& error);
