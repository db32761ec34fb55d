/*
 * Represents a body of no recognised shape: it can be copied with its children and answers an
 * information request with a fixed message.
 */
#include "UnknownObject.h"
#include "BodyGeometry.h"

#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

UnknownObject::UnknownObject(BODY* b, RotVkNode* host, int) : Global3DEntity(b, host)
{
    fitType = ArUNKNOWN;
    // An object without a body has no node attribute to write.
    if (body)
        writeNodePointer();
}

UnknownObject::UnknownObject(BODY* b, RotVkNode* host) : Global3DEntity(b, host)
{
    // Unlike the constructor above, a stored type of 0 or more survives.
    if (getType() < 0)
        fitType = ArUNKNOWN;
}

UnknownObject::~UnknownObject() = default;

std::string UnknownObject::informationText(bool show)
{
    const std::string text = std::string("Sorry, but this object is not\nrecognised by ") + programDisplayName + ".";
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int UnknownObject::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

ThreeDEntity* UnknownObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    // The copy keeps the fit type of the object copied (copyInto).
    return bodygeometry::copyWithChildren(*this, node, parent, deep, ArUNKNOWN);
}
