#pragma once
// What the model-window services of a 3D window call outside it.

// The main window's save-as command, run when the user chooses "Save As"
// for a modified model (installed by the main window; none: nothing runs).
using SaveModelAsCommand = void (*)();
SaveModelAsCommand setSaveModelAsCommand(SaveModelAsCommand command);

class MeasuringLineDataT;
class threeDrawClass_c;
// The window's measuring line data (made on first use); null for no window.
MeasuringLineDataT* getMeasuringLineData(threeDrawClass_c* window);
