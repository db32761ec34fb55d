#pragma once
// The faceted exports of a 3D window's visible bodies (VRML 2.0, ASCII STL,
// IGRIP part). Each answers 8 written; 3 the file cannot be written (told);
// 9 the user kept an existing file; 21, 20, 19 the name lacks the options'
// extension (VRML, STL, IGRIP; compared exactly, case included); 14 the
// write failed. Nothing is left behind on failure, and an existing file is
// replaced only when the new one is complete.

#include <string>

class threeDrawClass_c;

int exportVrml(threeDrawClass_c& window, const std::string& path);
int exportStl(threeDrawClass_c& window, const std::string& path);
int exportIgripPart(threeDrawClass_c& window, const std::string& path);
// The VRML form: each body in a "Transform" node relative to its first
// point (on at start) or in a "Group" node with absolute points.
bool& vrmlTransformForm();

// The layers for AutoCAD: into directory, "layers.txt" made empty, the
// AutoLISP script "wztvLayers.scr" that loads the listed layers, then one
// kernel file per layer (each top-level group of the model's viewpoints,
// or of the world view), listed in "layers.txt", written at the save
// version (major, minor). Before version 2 the units are asked for, as for
// the kernel-file export; the layer files are written unscaled. 8, or 3
// when "layers.txt" or the script cannot be written (told).
int exportLayers(threeDrawClass_c& window, const std::string& directory, int majorVersion, int minorVersion);
// The script's text, line by line.
const char* const* layerScriptLines(int& count);
