#pragma once

// Points the task runner's image writer hooks at the processor's writers:
// synthetic images of simple-scan grids and the bubble files of converted
// scans. Start-up calls it once.
void installImageGenerators();
