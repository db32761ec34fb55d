#include "ScanHooks.h"

#include <iostream>

ScanHooks scanHooks;

int defaultScanMessage(const char* text, int kind)
{
    std::cout << (text ? text : "") << " " << kind << std::endl;
    return 1;
}

int scanMessage(const std::string& text, int kind)
{
    ScanMessageHook hook = scanHooks.message ? scanHooks.message : defaultScanMessage;
    return hook(text.c_str(), kind);
}

int scanProgressCurrent()
{
    return scanHooks.progressCurrent ? scanHooks.progressCurrent() : 0;
}
