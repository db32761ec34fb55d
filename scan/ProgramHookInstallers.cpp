#include "ProgramHookInstallers.h"

#include "CartImage.h"
#include "ScanHooks.h"

void setCoreProgressBegin(int (*hook)(const char*, int, int)) { scanHooks.progressBegin = hook; }
void setCoreProgressStep(void (*hook)(int, int, int)) { scanHooks.progressStep = hook; }
void setCoreProgressEnd(void (*hook)()) { scanHooks.progressEnd = hook; }
void setCoreProgressCurrent(int (*hook)()) { scanHooks.progressCurrent = hook; }

void setScanProgressBegin(int (*hook)(const char*, int, int)) { scanHooks.progressBegin = hook; }
void setScanProgressStep(void (*hook)(int, int, int)) { scanHooks.progressStep = hook; }
void setScanProgressText(void (*hook)(const char*)) { scanHooks.progressText = hook; }
void setScanProgressEnd(void (*hook)()) { scanHooks.progressEnd = hook; }
void setScanProgressCurrent(int (*hook)()) { scanHooks.progressCurrent = hook; }

void setCoreMessageHook(int (*hook)(const char*, int)) { scanHooks.message = hook; }
void setScanNoteHook(void (*hook)(const char*)) { scanHooks.note = hook; }

void setCartProgressBegin(int (*hook)(const char*, int, int)) { CartImage::setProgressStart(hook); }
void setCartProgressStep(void (*hook)(int, int, int)) { CartImage::setProgressStep(hook); }
void setCartProgressEnd(void (*hook)()) { CartImage::setProgressEnd(hook); }
void setCartProgressCurrent(int (*hook)()) { CartImage::setProgressCurrent(hook); }
