#pragma once
// The export of one group of the model to a CAD or plant-design system: the
// mode the group's context menu chose (MicroStation macros with the CAD
// link, DDP, ASCII volumes, SCAD, Quorbel macro, or the Intelligent PXF or
// PCF export) decides the files it opens; every object of the group then
// writes its own records into them. Files take the place of older ones only
// when complete, and a file that cannot be written is reported.

#include <functional>
#include <string>

class ThreeDEntity;

enum class ModelExportMode {
    MicroStation,
    Ddp,
    Intelligent,
    Quorbel,
    Ascii,
    Scad
};

// Runs the export the export context selects (its switches in the order
// of ModelExportMode). No result: failures go to the message callback and
// the log.
void exportModelGroup(ThreeDEntity* group);
// Runs the export of the mode a menu action chose.
void exportModelGroup(ThreeDEntity* group, ModelExportMode mode);

// The file question of the Intelligent export: the proposed name (with the
// remembered extension) in, the chosen name out (empty: cancelled). The
// program's default is the filtered save dialog; tests answer it.
using ModelExportFileQuestion = std::function<std::string(const std::string& proposed)>;
ModelExportFileQuestion& modelExportFileQuestion();
// The same for the Quorbel macro file.
ModelExportFileQuestion& quorbelExportFileQuestion();

// Where the exports under HOME write: HOME, else the current folder.
std::string exportHomeDirectory();
