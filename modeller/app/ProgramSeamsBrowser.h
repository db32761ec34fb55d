#pragma once
// The program side of the components browser's rows: targets, annotations,
// connector rows and scan rows, with the model window steps the browser,
// the options dialog and the tool runs ask for. Called by installProgramSeams.
void installBrowserRowSeams();
