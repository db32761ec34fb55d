// Operations the single-scan window and the model window share at start-up.

#include "SingleScanWindow.h"

#include "ThreeDrawClass.h"

#include "modeller/shell/RunLog.h"

#include <GL/gl.h>

#include <string>

void logGlDriver(const char* renderer, const char* version)
{
    // The driver named in a fault report tells which GL the program ran on.
    runLog << "GL_RENDERER: " << (renderer != nullptr ? renderer : "unavailable") << std::endl;
    runLog << "GL_VERSION: " << (version != nullptr ? version : "unavailable") << std::endl;
}

void probeGlDriver()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    logGlDriver(reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

std::unique_ptr<SelectionOutline> makeSelectionOutline(const threeDrawClass_c& window,
                                                       const std::vector<Vector>& lasso)
{
    auto outline = std::make_unique<SelectionOutline>();
    outline->points.reserve(lasso.size());
    for (const Vector& p : lasso)
        outline->points.push_back(
            window.unprojectFromScreen(static_cast<double>(static_cast<int>(p.x)),
                                       static_cast<double>(static_cast<int>(p.y)), 0.0));
    outline->viewerPosition = window.getViewerPosition(window.getRootNode());
    outline->flag = 0;
    return outline;
}
