#pragma once
// The annotation a measuring run made, labelled and stored: the "Label
// Annotation" dialog is asked until the user gives a label and category not
// in use (both empty: nothing is stored); the annotation then enters the
// database (in database mode) and the store. The store is saved and unlocked
// when it was locked for the run, on every path, so that a cancel or a
// failed insertion leaves it free for the other copies of the program.

class AnnotationStore;
class BubbleViewer;

// True when the annotation was stored. viewer (may be null) stops showing it
// as the one being measured.
bool storeMeasuredAnnotation(AnnotationStore* store, bool locked, BubbleViewer* viewer);
