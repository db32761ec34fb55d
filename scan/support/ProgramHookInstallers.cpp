/*
 * Forwards each function pointer to one slot: core progress through the ScanHooks setters, message
 * and note straight into scanHooks, cart progress to CartImage.
 */
#include "ProgramHookInstallers.h"

#include "ScanHooks.h"
#include "scan/images/CartImage.h"

void setCoreProgressBegin(int (*hook)(const char*, int, int)) { setScanProgressBegin(hook); }
void setCoreProgressStep(void (*hook)(int, int, int)) { setScanProgressStep(hook); }
void setCoreProgressEnd(void (*hook)()) { setScanProgressEnd(hook); }
void setCoreProgressCurrent(int (*hook)()) { setScanProgressCurrent(hook); }

// Null empties the slot: scanMessage then falls back to defaultScanMessage, and scanNote to
// standard output.
void setCoreMessageHook(int (*hook)(const char*, int)) { scanHooks.message = hook; }
void setScanNoteHook(void (*hook)(const char*)) { scanHooks.note = hook; }

void setCartProgressBegin(int (*hook)(const char*, int, int)) { CartImage::setProgressStart(hook); }
void setCartProgressStep(void (*hook)(int, int, int)) { CartImage::setProgressStep(hook); }
void setCartProgressEnd(void (*hook)()) { CartImage::setProgressEnd(hook); }
void setCartProgressCurrent(int (*hook)()) { CartImage::setProgressCurrent(hook); }
