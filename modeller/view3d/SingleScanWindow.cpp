// Operations the single-scan window and the model window share at start-up.

#include "SingleScanWindow.h"

#include "ThreeDrawClass.h"

#include "modeller/shell/RunLog.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <string>

namespace {

std::string glText(QOpenGLContext& context, unsigned int name)
{
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(name));
    return text != nullptr ? std::string(text) : std::string("unavailable");
}

}  // namespace

void probeGlDriver()
{
    std::string renderer = "unavailable";
    std::string version = "unavailable";
    QOpenGLContext context;
    QOffscreenSurface surface;
    if (context.create()) {
        surface.setFormat(context.format());
        surface.create();
        if (surface.isValid() && context.makeCurrent(&surface)) {
            renderer = glText(context, GL_RENDERER);
            version = glText(context, GL_VERSION);
            context.doneCurrent();
        }
    }
    // The driver named in a fault report tells which GL the program ran on.
    runLog << "GL_RENDERER: " << renderer << std::endl;
    runLog << "GL_VERSION: " << version << std::endl;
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
