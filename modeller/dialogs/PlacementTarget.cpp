/*
 * Converts positions between Vector values and the text of number fields, in both directions. The
 * window methods supply their own reference point as the translation and pass the work to free
 * functions, which serve callers without a window too. Writing adds the translation and reading
 * subtracts it, so both sides must agree on whether world coordinates are in use. The active
 * window is found through one installed lookup function, the only state kept here.
 */
#include "PlacementTarget.h"

#include "modeller/dialogs/NumberInputFields.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

ActiveWindowEntry activeWindowEntry = nullptr;

}  // namespace

std::string formatPositionText(const Vector& position, const Vector& systemTranslation, const char* name,
                               int padding, int flags)
{
    const GlobalVariables* options = currentOptions();
    // Bit 1 is only a request: the option must be on as well. With no options at all, the position
    // stays untranslated and the plain form is used.
    const bool addTranslation = (flags & 1) != 0 && options != nullptr && options->ObjectInfoInWorldCoords != 0;
    // Bit 16: plain numbers for fields that are read back (the survey form
    // has no signs to read).
    const bool survey = (flags & 16) == 0 && options != nullptr && options->CoordinateSystem == 1;
    // Removed before the layout tests below, which look at the whole value: 17 becomes 1 and so
    // counts as compact.
    flags &= ~16;
    const Vector p = addTranslation ? position + systemTranslation : position;
    const bool compact = (flags & ~1) == 0;
    const bool csv = (flags & 2) != 0;
    const bool html = (flags & 8) != 0;
    const bool perLine = (flags & 4) != 0;
    const std::string label = name != nullptr ? name : "";
    const std::string blanks(static_cast<std::size_t>(std::max(padding, 0)), ' ');
    static constexpr const char* colours[3] = {"\t<font color =\"red\">", "\t<font color =\"darkgreen\">",
                                               "\t<font color =\"blue\">"};
    const double values[3] = {p.x, p.y, p.z};
    std::string prefix[3], suffix[3];
    if (survey) {
        const char* east = p.x < 0.0 ? " W" : " E";
        const char* north = p.y < 0.0 ? " S" : " N";
        if (csv) {
            prefix[0] = "," + blanks + ",132,";
            // The label sits on the northing because that component is written first in this form.
            prefix[1] = "," + label + ",133,";
            prefix[2] = "," + blanks + ",134,";
            suffix[0] = east;
            suffix[1] = north;
            suffix[2] = " El";
        } else if (html) {
            for (int i = 0; i < 3; ++i) prefix[i] = colours[i];
            suffix[0] = std::string(east) + ", </font>";
            suffix[1] = std::string(north) + ", </font>";
            suffix[2] = " El </font>";
        } else {
            suffix[0] = std::string(east) + (compact ? "," : ", ");
            suffix[1] = std::string(north) + (compact ? "," : ", ");
            suffix[2] = " El ";
        }
    } else {
        if (csv) {
            static constexpr const char* axes[3] = {" X,", " Y,", " Z,"};
            static constexpr const char* codes[3] = {"132,", "133,", "134,"};
            for (int i = 0; i < 3; ++i) prefix[i] = "," + (i == 0 ? label : blanks) + axes[i] + codes[i];
        } else if (html) {
            for (int i = 0; i < 3; ++i) prefix[i] = colours[i];
            suffix[0] = suffix[1] = "</font>, ";
            suffix[2] = "</font>";
        } else {
            suffix[0] = suffix[1] = compact ? "," : ", ";
        }
        // The numbers are written without a sign, so the minus goes at the end of the prefix,
        // behind any CSV code or colour tag.
        for (int i = 0; i < 2; ++i)
            if (values[i] < 0.0) prefix[i] += '-';
    }
    // The third component has no letter for its sign, so both forms need the minus. For (-2, 3,
    // -1) the labelless survey text with spaces runs 3 N, 2 W, -1 El.
    if (values[2] < 0.0) prefix[2] += '-';
    // The survey form reads northing first, except in the compact form.
    const int order[3] = {survey && !compact ? 1 : 0, survey && !compact ? 0 : 1, 2};
    std::string text;
    for (int i : order) {
        text += prefix[i];
        text += filterUnits(std::fabs(values[i]), false);
        text += suffix[i];
        if (perLine) text += '\n';
    }
    return text;
}

std::string formatPositionInUnits(const Vector& position, const Vector& systemTranslation, bool addTranslation)
{
    // The compact plain read-out whatever the options' coordinate system:
    // these texts are read back into number fields.
    const Vector p = addTranslation ? position + systemTranslation : position;
    // The translation is already in p and bit 1 is clear, so it cannot be added twice.
    return formatPositionText(p, Vector(), "", 0, 16);
}

bool readPositionFieldsInUnits(Vector& out, QLineEdit* x, QLineEdit* y, QLineEdit* z, double minimum, double maximum,
                               const Vector& systemTranslation, bool subtractTranslation)
{
    QLineEdit* fields[3] = {x, y, z};
    const double offsets[3] = {systemTranslation.x, systemTranslation.y, systemTranslation.z};
    double values[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        // The limits apply to the untranslated value, so they move with the offset: with limits
        // -100 to 100 and an offset of 500, the field may hold 400 to 600, and 550 gives 50.
        const double offset = subtractTranslation ? offsets[i] : 0.0;
        if (numberInputApplyFirewall(fields[i], true, &values[i], minimum + offset, maximum + offset) != 0)
            return false;
        values[i] -= offset;
    }
    // Written only when all three fields passed, so a failed read leaves the caller's vector as it
    // was.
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
    return formatPositionText(position, getReferencePoint(), "", 0, 16 | (world ? 1 : 0));
}

bool PlacementWindow::readPositionFields(Vector& out, QLineEdit* x, QLineEdit* y, QLineEdit* z, double minimum,
                                         double maximum, bool world) const
{
    // The option is tested here because the free function subtracts whenever told to, while
    // formatPositionText tests it by itself.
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
