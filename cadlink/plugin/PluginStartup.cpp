#include "Plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>

int optionsResolution = 0;
int optionsDensity = 1;
int optionsLayerNumber = 63;

namespace {

char whatIsThis[256] = {};

class ViewTransients : public IViewTransients {
public:
    void draw(HostViewContext& context, bool isPreUpdate) override;
};
ViewTransients transientHandler;
ViewTransients* const transients = &transientHandler;

std::vector<DPoint3d> scanArrays[kLinkViewCount];
std::vector<DPoint3d> tentativeArrays[kLinkViewCount];

void addItem(HostMenu* menu, const char* label, int number)
{
    HostMenuItem item;
    item.label = label;
    item.separator = std::strcmp(label, "-") == 0;
    item.number = item.separator ? -1 : number;
    item.enabled = !item.separator;
    mdlDialog_textPDMItemInsert(menu, &item);
}

std::uint32_t transientColour(const LinkScanPoint& p)
{
    auto part = [](int c) -> std::uint32_t { return static_cast<std::uint32_t>(c < 0 ? 0 : c > 255 ? 255
                                                                                                   : c); };
    return part(transientComponent(p.red)) | part(transientComponent(p.green)) << 8 |
           part(transientComponent(p.blue)) << 16;
}

void drawRecords(HostViewContext& context, std::vector<DPoint3d>& array, const LinkScanPoint* records, int count)
{
    const double scale = mdlModelRef_getUorPerMasterScaleC(nullptr);
    const int n = count < int(array.size()) ? count : int(array.size());
    for (int i = 0; i < n; ++i) {
        const DPoint3d src{records[i].x, records[i].y, records[i].z};
        dpFromDoubleC(&src, &array[static_cast<std::size_t>(i)], scale);
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t colour = transientColour(records[i]);
        context.SetSymbology(colour, colour, 1, 0);
        context.DrawPointString3d(1, &array[static_cast<std::size_t>(i)]);
    }
}

void ViewTransients::draw(HostViewContext& context, bool isPreUpdate)
{
    const int view = context.viewNumber();
    if (isPreUpdate || pointsHidden || view < 0 || view >= kLinkViewCount)
        return;
    LinkScanPoint* points = nullptr;
    int count = 0;
    getContext(&points, &count, view);
    if (!linkConnected)
        return;
    int flag = 0;
    getDrawTentPoint(&flag, view);
    LinkScanPoint* marker = nullptr;
    int markerCount = 0;
    if (flag > 0) {
        getTentative(&marker, &markerCount, view);
        if (tentativeArrays[view].empty())
            tentativeArrays[view].resize(kLinkMarkerCount);
    }
    if (points && count > 0) {
        if (scanArrays[view].size() < static_cast<std::size_t>(count)) {
            // The screen size comes from a clash server only; with the
            // modelling program the array holds what the view returned.
            int w = 0, h = 0;
            getScreenSizeC(&w, &h);
            std::size_t size = static_cast<std::size_t>(count);
            if (w > 0 && h > 0 && std::int64_t(w) * h <= (std::int64_t(1) << 26))
                size = std::max(size, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            scanArrays[view].resize(size);
        }
        drawRecords(context, scanArrays[view], points, count);
    }
    if (marker && markerCount > 0)
        drawRecords(context, tentativeArrays[view], marker, markerCount);
}

void exitApplication() { mdlSystem_exit(0x8000, 1); }

int hook1(int messageType) { return pluginDialogHook1(messageType); }

}  // namespace

int transientComponent(float c) { return static_cast<int>(c * 254) % 255; }

IViewTransients* linkViewTransients() { return transients; }

int pluginMain()
{
    useLinkSharedMemory();
    setLinkImportHandler(&makeImportedElementsOnMainThread);
    makeConnection();
    int kind = 0, version = 0;
    getVersion(&kind, &version);
    linkPeerKind = kind;
    linkPeerVersion = version;
    if (kind == 2) {
        if (version < 380004) {
            mdlDialog_openMessageBox(-97, "Incompatable Version of Pyx Detected", -13);
            exitApplication();
        }
        if (checkVersion(3, 80, 0, 4) == 0) {
            char text[128];
            std::snprintf(text, sizeof text, "This mdlapp requires Pyx %d.%d.%d.%d", 3, 80, 0, 4);
            mdlDialog_openMessageBox(-97, text, -13);
            exitApplication();
        }
    }
    const char* names[] = {"pyxU_import"};
    const unsigned numbers[] = {kImportCommandNumber};
    mdlSystem_registerCommandNames(names, 1);
    mdlSystem_registerCommandNumbers(numbers, 1);
    mdlInput_setMonitorFunction(1, reinterpret_cast<void*>(&pluginInputMonitor));
    mdlSystem_setFunction(62, reinterpret_cast<void*>(&pluginTentativePointSelected));
    mdlInput_setFunction(1, reinterpret_cast<void*>(&pluginInputFunction));
    if (mdlResource_openFile("tamber.rsc") != 0) {
        exitApplication();
        return 0;
    }
    if (mdlParse_loadCommandTable() != 0) {
        mdlOutput_rscPrintf(1, nullptr, 2, 1);
        exitApplication();
        return 0;
    }
    mdlState_registerStringIds(0, 1);
    const int hookIds[] = {1, 2, 8};
    void* const hooks[] = {reinterpret_cast<void*>(&hook1), reinterpret_cast<void*>(&pluginDialogHook2),
                           reinterpret_cast<void*>(&pluginMenuHook)};
    mdlDialog_hookPublish(3, hookIds, hooks);
    const int set = mdlCExpression_initializeSet(4, 0, 1);
    mdlDialog_publishComplexVariable(set, "dlogboxinfo", "whatIsThis", whatIsThis);
    mdlDialog_publishBasicVariable(set, "int", "optionsResolution", &optionsResolution);
    mdlDialog_publishBasicVariable(set, "int", "optionsDensity", &optionsDensity);
    mdlDialog_publishBasicVariable(set, "int", "optionsLayerNumber", &optionsLayerNumber);
    mdlResource_loadFromStringList(whatIsThis, sizeof whatIsThis, 2, 3);
    mdlSystem_setFunction(2, reinterpret_cast<void*>(&pluginUnloadHook));
    HostMenuBar* bar = mdlDialog_menuBarGetCmdWinP();
    if (!bar) {
        exitApplication();
        return 0;
    }
    mdlDialog_menuBarInsertMenu(bar, kLinkMenuType, 4, 0);
    HostMenu* menu = mdlDialog_menuBarFindMenu(bar, kLinkMenuType, 4);
    if (!menu)
        return 0;
    if (kind == 2) {
        menu->title = "Pyx Plastor";
        addItem(menu, "Import From Pyx", 0);
        addItem(menu, "Exit Pyx Plastor Link", 1);
    } else if (kind == 1) {
        menu->title = "Pyx Server";
        addItem(menu, "Show Visual Pallete ", 2);
        addItem(menu, "Show Clash Pallete ", 3);
        addItem(menu, "Options ", 4);
        addItem(menu, "Pyx Server Help", 5);
        addItem(menu, "-", 6);
        addItem(menu, "Exit PyxServer Link", 1);
    } else {
        addItem(menu, "Exit", 1);
    }
    return 0;
}

int pluginUnloadCleanUp()
{
    mdlViewManager_dropTransientHandler(transients);
    mdlView_setSubstituteElemFunc(nullptr);
    for (int v = 0; v < kLinkViewCount; ++v) {
        std::vector<DPoint3d>().swap(scanArrays[v]);
        std::vector<DPoint3d>().swap(tentativeArrays[v]);
    }
    return 0;
}

void drawLinkPicture(int width, int height, int a3, int a4, int x, int y, int bytesPerPixel,
                     const unsigned char* pixels)
{
    HostWindow* window = keptLinkWindow();
    if (!window)
        return;
    const HostRect rect{x + 1, y + 1, width, height};
    const HostRect second{x, y, a3, a4};
    mdlWindow_transparentRgbDataDraw(window, &rect, 0, pixels, bytesPerPixel == 3 ? 1 : 2, &second, 0, 101, 156);
    mdlWindow_flush(window);
}

void drawLinkGreyPicture(int width, int height, int a3, int a4, const unsigned char* pixels)
{
    HostWindow* window = keptLinkWindow();
    if (!window || width <= 0 || height <= 0 || !pixels)
        return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<unsigned char> rgb(count * 4);
    for (std::size_t i = 0; i < count; ++i)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = pixels[i];
    const HostRect rect{1, 1, width, height};
    const HostRect second{1, 1, a3, a4};
    mdlWindow_rgbDataDraw(window, &rect, 0, rgb.data(), 0, 1, &second);
}

int pluginTestFnGL()
{
    static int counter = 0;
    using GetContext = void* (*)();
    using GetDisplay = void* (*)();
    auto getContext = reinterpret_cast<GetContext>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
    auto getDrawable = reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glXGetCurrentDrawable"));
    void* context = getContext ? getContext() : nullptr;
    void* drawable = getDrawable ? getDrawable() : nullptr;
    std::printf("%lx %lx\n", reinterpret_cast<unsigned long>(drawable), reinterpret_cast<unsigned long>(context));
    const char* temp = std::getenv("TEMP");
    if (!temp || !*temp)
        temp = std::getenv("TMPDIR");
    if (!temp || !*temp)
        temp = "/tmp";
    const std::string name = std::string(temp) + "/temp_" + std::to_string(counter) + ".asc";
    using GetIntegerv = void (*)(unsigned, int*);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    using ReadBuffer = void (*)(unsigned);
    auto getIntegerv = reinterpret_cast<GetIntegerv>(dlsym(RTLD_DEFAULT, "glGetIntegerv"));
    auto readPixels = reinterpret_cast<ReadPixels>(dlsym(RTLD_DEFAULT, "glReadPixels"));
    auto readBuffer = reinterpret_cast<ReadBuffer>(dlsym(RTLD_DEFAULT, "glReadBuffer"));
    if (drawable && context && getIntegerv && readPixels) {
        int viewport[4] = {0, 0, 0, 0};
        getIntegerv(0x0BA2 /* viewport */, viewport);
        int columns = viewport[2] - viewport[0], rows = viewport[3] - viewport[1];
        constexpr std::size_t kBuffer = 5242880 / sizeof(float);
        if (columns > 0 && rows > 0) {
            // A viewport larger than the buffer is cut to it.
            if (static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows) > kBuffer)
                rows = static_cast<int>(kBuffer / static_cast<std::size_t>(columns));
            std::vector<float> depth(kBuffer);
            if (readBuffer)
                readBuffer(0x0405 /* back */);
            readPixels(viewport[0], viewport[1], columns, rows, 0x1902 /* depth */, 0x1406 /* float */,
                       depth.data());
            if (FILE* file = std::fopen(name.c_str(), "w")) {
                for (int c = 0; c < columns; ++c)
                    for (int r = 0; r < rows; ++r) {
                        const float d = depth[static_cast<std::size_t>(r) * columns + c];
                        if (d != 1.0f)
                            std::fprintf(file, "%.8f %.8f %.8f\n", c / 1000.0, r / 1000.0, d);
                    }
                std::fclose(file);
            }
        }
    }
    ++counter;
    return 1;
}

int fileIoInitialize(void*, void*, void* value, int version)
{
    static bool kept = false;
    static void* keptValue = nullptr;
    if (version > 1280) {
        dlmSystem_displayError("fileio lib: version must be 5.0.0 or less.");
        return -1;
    }
    if (!kept) {
        kept = true;
        keptValue = value;
    }
    (void)keptValue;
    return 0;
}

// ---- menus, dialog hooks, unload ----

int pluginMenuHook(int messageType)
{
    if (messageType != 54)
        return 1;
    int menuIndex = 0, itemIndex = 0;
    mdlDialog_menuBarGetSelection(&menuIndex, &itemIndex);
    const HostMenuItem* item = mdlDialog_menuBarFindItem(mdlDialog_menuBarGetCmdWinP(), menuIndex, itemIndex);
    if (!item || item->separator)
        return 1;
    if (!item->keyin.empty()) {
        mdlInput_sendKeyinFrom(item->keyin.c_str(), 400);
        return 1;
    }
    if (item->number == 0) {
        mdlDialog_cmdNumQueueExt(1, kImportCommandNumber, "", 1, 1);
    } else if (item->number == 1) {
        mdlDialog_cmdNumQueueExt(1, kExitCommandNumber, mdlSystem_getCurrTaskID(), 1, 1);
        closeConnection();
        mdlState_startDefaultCommand();
    }
    return 1;
}

int pluginDialogHook1(int messageType)
{
    if (messageType != 2)
        return 0;
    mdlState_startDefaultCommand();
    return 1;
}

int pluginDialogHook2(int messageType, int dialog)
{
    if (messageType != 70)
        return 0;
    mdlDialog_closeCommandQueue(dialog);
    mdlState_startDefaultCommand();
    return 1;
}

namespace {
void removeMenu()
{
    HostMenuBar* bar = mdlDialog_menuBarGetCmdWinP();
    if (bar && mdlDialog_menuBarFindMenu(bar, kLinkMenuType, 4))
        mdlDialog_menuBarDeleteMenu(bar, kLinkMenuType, 4);
}
}  // namespace

int pluginUnloadHook(int reason)
{
    if (reason < 0)
        return 0;
    if (mdlDialog_find(1, 0)) {
        char question[256];
        mdlResource_loadFromStringList(question, sizeof question, 2, 5);
        if (mdlDialog_openMessageBox(-121, question, 2) != 6)
            return 1;
        removeMenu();
        return 0;
    }
    removeMenu();
    importAbandoned = true;
    stopImport();
    pluginUnloadCleanUp();
    return 0;
}

int pluginInputFunction(void*) { return 0; }

void pluginOpenToolFrameVisual()
{
    if (!mdlDialog_open(0, 2))
        mdlOutput_rscPrintf(1, nullptr, 2, 6);
}

int placeCell(const char* libraryPath, const char* cellName, const RotMatrix* rotation, const DPoint3d* origin)
{
    mdlCell_attachLibrary(libraryPath);
    wchar_t name[kLinkImportNameSpace];
    mdlCnv_convertMultibyteToUnicode(cellName, -1, name, int(kLinkImportNameSpace));
    MSElementDescr* cell = nullptr;
    const int status = mdlCell_getElmDscr(&cell, name, origin, rotation);
    if (status != 0)
        return status;
    const ImportSymbology& s = importSymbology();
    mdlElmdscr_setSymbology(cell, &s.solidColour, &s.solidWeight, nullptr);
    mdlElmdscr_setProperties(cell, &s.solidLevel, nullptr);
    mdlElmdscr_display(cell, 0);
    mdlElmdscr_add(cell);
    mdlElmdscr_freeAll(&cell);
    return 0;
}

void listCellNames()
{
    const CadHost& host = cadHost();
    auto library = host.cellLibraries.find(host.attachedLibrary);
    if (library == host.cellLibraries.end())
        return;
    for (const auto& cell : library->second) {
        char text[300];
        std::snprintf(text, sizeof text, "Cell Name: '%s'\n", cell.first.c_str());
        toolSubsystem_printf(text);
    }
}
