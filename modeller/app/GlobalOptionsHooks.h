#pragma once

// Connects the Global Options dialog and the options it edits to the parts
// of the program that ask for them: the file search's dialog services, the
// missing-file question's located file, the mask display of new clouds and
// the coordinate system of the browser's coordinates.
void installGlobalOptionsHooks();
