// The scan processor's library and the modelling program's shell and
// registration libraries link into one program: their options parsers and
// registration results are distinct types, each with its own code.

#include "modeller/registration/RegistrationResult.h"
#include "modeller/shell/GlobalOptionsFileParser.h"
#include "scanprocessor/GlobalOptionsFileParser.h"
#include "scanprocessor/RegistrationPreparation.h"

#include <QTemporaryDir>

#include <cstdio>
#include <type_traits>

static_assert(!std::is_same_v<GlobalOptionsFileParser, ferrowin::GlobalOptionsFileParser>);
static_assert(!std::is_same_v<RegistrationResult, RegistrationPreparationResult>);

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const std::string folder = dir.path().toStdString();
    // Each parser runs its own code on its own file.
    ferrowin::GlobalOptionsFileParser processor(folder + "/.ferrowinXmlOptions");
    GlobalOptionsFileParser modeller(folder + "/modeller.xml");
    const bool processorSet = processor.setInt("ConverterOptions", "LimitRangeOn", 1);
    int value = 0;
    const bool processorRead = processor.getInt("ConverterOptions", "LimitRangeOn", value) && value == 1;
    const bool modellerSet = modeller.setInteger("Control", "Level", 3);
    int level = 0;
    const bool modellerRead = modeller.getInteger("Control", "Level", level) && level == 3;

    RegistrationResult registration;
    registration.clearOutcome();
    const RegistrationPreparationResult preparation;
    const bool results = registration.status == 0 && !preparation.built;

    const bool ok = processorSet && processorRead && modellerSet && modellerRead && results;
    std::printf("%s\n", ok ? "both libraries in one program" : "a library answered wrongly");
    return ok ? 0 : 1;
}
