#include "PlacementTarget.h"

#include "NumberInputRules.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <QLineEdit>


namespace {

ActiveWindowEntry activeWindowEntry = nullptr;

}  // namespace

std::string formatPositionInUnits(const Vector& position, const Vector& systemTranslation, bool addTranslation)
{
    const Vector p = addTranslation ? position + systemTranslation : position;
    std::string text = filterUnits(p.x, false);
    text += ',';
    text += filterUnits(p.y, false);
    text += ',';
    text += filterUnits(p.z, false);
    return text;
}

bool readPositionFieldsInUnits(Vector& out, QLineEdit* x, QLineEdit* y, QLineEdit* z, double minimum, double maximum,
                               const Vector& systemTranslation, bool subtractTranslation)
{
    QLineEdit* fields[3] = {x, y, z};
    const double offsets[3] = {systemTranslation.x, systemTranslation.y, systemTranslation.z};
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        const double offset = subtractTranslation ? offsets[i] : 0.0;
        if (numberInputApplyFirewall(fields[i], true, &values[i], minimum + offset, maximum + offset) != 0)
            return false;
        values[i] -= offset;
    }
    out = Vector(values[0], values[1], values[2]);
    return true;
}

bool PlacementWindow::showsWorldCoordinates() const
{
    const GlobalVariables* options = currentOptions();
    return options && options->ObjectInfoInWorldCoords != 0;
}

std::string PlacementWindow::formatPosition(const Vector& position, bool world) const
{
    return formatPositionInUnits(position, getReferencePoint(), world && showsWorldCoordinates());
}

bool PlacementWindow::readPositionFields(Vector& out, QLineEdit* x, QLineEdit* y, QLineEdit* z, double minimum,
                                         double maximum, bool world) const
{
    return readPositionFieldsInUnits(out, x, y, z, minimum, maximum, getReferencePoint(),
                                     world && showsWorldCoordinates());
}

ActiveWindowEntry setActivePlacementWindowEntry(ActiveWindowEntry entry)
{
    const ActiveWindowEntry previous = activeWindowEntry;
    activeWindowEntry = entry;
    return previous;
}

PlacementWindow* activePlacementWindow()
{
    return activeWindowEntry ? activeWindowEntry() : nullptr;
}
