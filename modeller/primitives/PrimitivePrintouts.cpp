/*
 * Builds the frame-dependent text pieces that object printouts are put together from. One option
 * decides between world and local frame, and the transform, the position text and the closing
 * texts all ask for it anew, so it must not change while a printout is being built. A caller gets
 * the transform first, applies it to its point and passes the result to formatObjectPosition,
 * which adds no more than the system translation.
 */
#include "PrimitivePrintouts.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

bool printsInWorldFrame()
{
    // Without options the printout is in the local frame.
    const GlobalVariables* options = currentOptions();
    return options && options->ObjectInfoInWorldCoords != 0;
}

std::optional<SPAtransf> printingTransform(const ThreeDEntity& object)
{
    if (!printsInWorldFrame())
        return std::nullopt;
    return ThreeDEntity::getTransfToWorld(&object, object.getHostNode(), true).inverse();
}

std::string formatObjectPosition(const ThreeDEntity& object, const Vector& position, const std::string& label,
                                 int flags)
{
    Vector p = position;
    ModelDocument* document = hostDocument(object.getHostNode());
    // The flag alone is not enough: the option must ask for world coordinates and the document
    // must have a translation.
    if ((flags & kPositionWorld) && printsInWorldFrame() && document && document->hasSystemTranslation()) {
        Vector t;
        document->getSystemTranslation(t, Vector());
        p = p + t;
    }
    const double values[3] = {p.x, p.y, p.z};
    static const char* const axes[3] = {" X", " Y", " Z"};
    static const char* const colours[3] = {"#ff0000", "#008000", "#0000ff"};
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const std::string value = filterUnits(values[i], false);
        // The CSV flag wins over the HTML one, and the label is used here alone. Label "Position"
        // gives ",Position X,131," and the value, then the same for Y and Z.
        if (flags & kPositionCsv) {
            text += "," + label + axes[i] + ",131," + value;
        } else {
            if (i > 0)
                text += ", ";
            text += (flags & kPositionHtml) ? "<font color=\"" + std::string(colours[i]) + "\">" + value + "</font>"
                                            : value;
        }
    }
    return text;
}

std::string lengthUnitName() { return currentIOUnits() == 0 ? "m" : ""; }

std::string informationFrameSentence()
{
    return printsInWorldFrame() ? "<br>Printout in World Frame." : "<br>Printout in Local Frame.";
}

std::string csvClosingRows(bool hasTransform)
{
    return std::string(",Transform,130,") + (hasTransform ? "Yes" : "No") + ", ,130," +
           (printsInWorldFrame() ? "World Frame" : "Local Frame");
}
