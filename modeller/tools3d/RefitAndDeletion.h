#pragma once
// Three pick-and-act tools of the 3D window (threeDrawClass_c's refitObject,
// deleteObject and interrogateObject) and the texts they show.

#include <string>

class ThreeDEntity;

// The fit type that stands for any steel section in the deletion tool.
inline constexpr int anySectionFitType = 23;

inline constexpr const char* refitPromptText = "Select the object you wish to re-fit.";
inline constexpr const char* refitNothingText = "No valid object selected! Constrained fitting cancelled.";
inline constexpr const char* refitDoneText = "Constrained object fitting: done.";
inline constexpr const char* refitFailedText = "Failed to fit data points! Constrained fitting cancelled.";
inline constexpr const char* deletePromptText = "Select the object you want deleted.";
inline constexpr const char* deleteCancelledText = "Object deletion cancelled!";
inline constexpr const char* deleteNotSectionText =
    "Object selected is not a section!\nPick a valid object to continue, or hit Esc key to cancel.";
inline constexpr const char* deleteDoneText = "Object deletion: done.";
inline constexpr const char* deleteFailedText = "Object deletion failed: the model is left as it was.";
inline constexpr const char* interrogatePromptText = "Select the object you require information on.";
inline constexpr const char* interrogateCancelledText = "Object interrogation cancelled.";

// The comma-separated printout of an object as its kind writes it (the
// components browser's Object Info page is filled on the way); empty for a
// kind that writes none.
std::string objectPrintoutText(ThreeDEntity* object);
