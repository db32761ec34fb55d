#pragma once
// What the catalogue components' PDS records need beyond the piping-class
// table: the main nominal size and the PDS component writer the export
// driver provides.

#include "PdsSpecification.h"

#include "kernel/SPAtransf.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class Global3DEntity;
class PipeObject;
class StandardComponent;

// The first "x"-separated part of "sz" in inches; 0 without "sz".
double getMainNominalSize(Global3DEntity& object);

// The PDS component writer: stream, object, current group text, code text,
// its number, whether the look-up found it, the description and the
// placement; false when it refuses the component.
using PdsComponentWriter = bool (*)(std::ostream& out, StandardComponent& object, std::string& groupText,
                                    const std::string& code, int number, bool found, const std::string& description,
                                    const SPAtransf& placement);
PdsComponentWriter& pdsComponentWriter();

// The PDS pipe writer: stream and pipe (it reads what it needs from the pipe).
using PdsPipeWriter = bool (*)(std::ostream& out, PipeObject& pipe);
PdsPipeWriter& pdsPipeWriter();
