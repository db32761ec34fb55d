// The C entry points of the plug-in builds: start-up, the commands and
// hooks, the per-view data of the view transients, and the test routine.
// Nothing else of the plug-in is visible to its host (see the version
// script beside this file).
#include "cadlink/plugin/Plugin.h"

#define TAMBER_EXPORT __attribute__((visibility("default")))

namespace exports {
extern "C" {
TAMBER_EXPORT int MdlMain(int, char**) { return pluginMain(); }
TAMBER_EXPORT void pyxU_import(const char*) { pluginImport(); }
TAMBER_EXPORT void pyxU_idPoint(const char*) { pluginIdPoint(); }
TAMBER_EXPORT void pyxU_zoom(const char*) { pluginZoom(); }
TAMBER_EXPORT void pyxU_volume(const char*) { pluginVolume(); }
TAMBER_EXPORT void pyxU_resetVolume(const char*) { pluginResetVolume(); }
TAMBER_EXPORT void pyxU_Zextents(const char*) { pluginZextents(); }
TAMBER_EXPORT void pyxSetActiveZDepth(const char*) { pluginSetActiveZDepth(); }
TAMBER_EXPORT void pyxU_togglePoints(const char*) { pluginTogglePoints(); }
TAMBER_EXPORT int tentativePointSelected(void* first, DPoint3d* point)
{
    return pluginTentativePointSelected(first, point);
}
TAMBER_EXPORT bool getContext(LinkScanPoint** points, int* count, int view) { return ::getContext(points, count, view); }
TAMBER_EXPORT void getTentative(LinkScanPoint** points, int* count, int view) { ::getTentative(points, count, view); }
TAMBER_EXPORT int* getDrawTentPoint(int* flag, int view) { return ::getDrawTentPoint(flag, view); }
TAMBER_EXPORT int getScreenSizeC(int* width, int* height) { return ::getScreenSizeC(width, height); }
TAMBER_EXPORT DPoint3d* dpFromDoubleC(const DPoint3d* src, DPoint3d* dst, double scale)
{
    return ::dpFromDoubleC(src, dst, scale);
}
TAMBER_EXPORT double mdlModelRef_getUorPerMasterScaleC(void* modelRef)
{
    return ::mdlModelRef_getUorPerMasterScaleC(modelRef);
}
TAMBER_EXPORT void pyxapp_openToolFrameVisual() { pluginOpenToolFrameVisual(); }
TAMBER_EXPORT int testFnGL() { return pluginTestFnGL(); }
}
}  // namespace exports
