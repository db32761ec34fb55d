#include "PyxCommandObject.h"

#include "ViewServices.h"

#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <RunLog.h>

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <iostream>

namespace {

int consolePrinter(const char* text, int)
{
    std::cout << text << std::endl;
    return 1;
}

void toolkitAboutQt()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::aboutQt(nullptr);
}

void traceHandler(const char* name)
{
    if (mainWindowDebug)
        runLog << "PyxFunctionality::" << name << "(unionType value, int codeB, int codeC, int codeD)"
               << std::endl;
}

// What a pending file operation is called in the trace and whose directory it moves.
struct FileOperation {
    int value;
    const char* trace;  // null: no trace line
    const char* kind;   // null: no current directory to move
};
constexpr FileOperation fileOperations[] = {
    {GV_ASCII_OPEN, "GV_ASCII_OPEN", "ASCII"},
    {GV_XYZIM_OPEN, "GV_XYZIM_OPEN", "Scan"},
    {GV_MODEL_OPEN, "GV_MODEL_OPEN", "Model"},
    {GV_GIF_OPEN, "GV_GIF_OPEN", "Picture"},
    {GV_ASCII_SAVE, "GV_ASCII_SAVE", "ASCII"},
    {GV_XYZIM_SAVE, "GV_XYZIM_SAVE", "Scan"},
    {GV_PTX_SAVE, "GV_PTX_SAVE", "ASCII"},
    {GV_MODEL_SAVE, "GV_MODEL_SAVE", "Model"},
    {GV_PTX_OPEN, "GV_ASCII_OPEN", "ASCII"},
    {15, "GV_PARTIAL_XYZIM_SAVE", "Scan"},
    {GV_SAT_EXPORT, "GV_SAT_EXPORT", "Model"},
    {GV_IGRIP_EXPORT, "GV_IGRIP_EXPORT", "IGRIP"},
    {GV_IDX_OPEN, "GV_IDX_OPEN", "Survey"},
    {GV_PNG_EXPORT, nullptr, nullptr},
    {GV_STL_EXPORT, "GV_STL_EXPORT", "STL"},
    {GV_DXF_OPEN, "GV_DXF_OPEN", "Plan"},
    {GV_VRML_EXPORT, "GV_VRML_EXPORT", "VRML"},
    {GV_NOTHING_32, nullptr, nullptr},
    {GV_NOTHING_33, nullptr, nullptr},
    {GV_WZC_SAVE, nullptr, "Scan"},
    {GV_LAYER_EXPORT, "GV_LAYER_EXPORT", nullptr},
    {GV_TGTCAL_EXPORT, "GV_TGTCAL_EXPORT", nullptr},
    {GV_TGTCAL_OPEN, "GV_TGTCAL_OPEN", nullptr},
    {GV_MODELINFO_EXPORT, "GV_MODELINFO_EXPORT", nullptr},
    {GV_XML_IMPORT, "GV_XML_IMPORT", nullptr},
    {GV_OBJ_IMPORT, "GV_OBJ_IMPORT", "Survey"},
    {GV_KPOINTS_OPEN, "GV_KPOINTS_OPEN", "ASCII"},
    {GV_SIMPLE_SAVE, "GV_SIMPLE_SAVE", "ASCII"},
    {5, "GV_IGES_IMPORT", nullptr},
    {9, "GV_POINTS_OPEN", nullptr},
    {20, "GV_SAT_OPEN", "Model"},
    {23, "GV_MASK_READ", nullptr},
    {24, "GV_MASK_SAVE", nullptr},
    {28, "GV_XYZIM_UPDATEMASK", nullptr},
};

// File kind (codeC of command 1, sub-command 1) to pending operation.
constexpr std::pair<int, int> fileKinds[] = {
    {2, GV_ASCII_OPEN},     {1, GV_XYZIM_OPEN},      {3, GV_MODEL_OPEN},       {4, GV_GIF_OPEN},
    {103, GV_ASCII_SAVE},   {102, GV_XYZIM_SAVE},    {104, GV_PTX_SAVE},       {101, GV_MODEL_SAVE},
    {105, GV_PTX_OPEN},     {106, GV_SAT_EXPORT},    {107, GV_IGRIP_EXPORT},   {6, GV_IDX_OPEN},
    {109, GV_PNG_EXPORT},   {110, GV_STL_EXPORT},    {5, GV_DXF_OPEN},         {111, GV_VRML_EXPORT},
    {112, GV_WZC_SAVE},     {113, GV_LAYER_EXPORT},  {114, GV_TGTCAL_EXPORT},  {16, GV_TGTCAL_OPEN},
    {115, GV_MODELINFO_EXPORT}, {116, GV_XML_IMPORT}, {117, GV_OBJ_IMPORT},    {7, GV_KPOINTS_OPEN},
    {118, GV_SIMPLE_SAVE},  {14, GV_NOTHING_32},     {15, GV_NOTHING_33},
};

}  // namespace

void (*PyxCommandObject::aboutQtEntry)() = toolkitAboutQt;

PyxCommandObject::PyxCommandObject(std::unique_ptr<GlobalVariables> options)
    : messageCallback(consolePrinter), options_(std::move(options))
{
    if (!options_) {
        options_ = std::make_unique<GlobalVariables>();
        options_->readOptionsFile();
    }
}

PyxCommandObject::~PyxCommandObject()
{
    if (pyxFnc == this)
        pyxFnc = nullptr;
    // Models first, then the stand-alone items, then the options.
    models.freeNodes(1);
    standalone.freeNodes(1);
    options_.reset();
}

void closeCommandObject()
{
    PyxFunctionality* commands = pyxFnc;
    pyxFnc = nullptr;
    delete commands;
}

bool findParameterValue(const std::map<std::string, std::string>& map, const std::string& name, std::string& value,
                        bool& usedPrefix)
{
    value.clear();
    if (auto it = map.find(name); it != map.end()) {
        value = it->second;
        usedPrefix = false;
        return true;
    }
    if (auto it = map.find("m_" + name); it != map.end()) {
        value = it->second;
        usedPrefix = true;
        return true;
    }
    return false;
}

// Commands of the active 3D, 2D scan or bubble window: the trace line, then
// the window's command entry; no such window is open yet.
#define PYX_WINDOW_HANDLER(name)                                                   \
    int PyxCommandObject::name(unionType, int, int, int)                           \
    {                                                                              \
        traceHandler(#name);                                                       \
        return 0;                                                                  \
    }
PYX_WINDOW_HANDLER(saveModel)
PYX_WINDOW_HANDLER(editUndo)
PYX_WINDOW_HANDLER(editRedo)
PYX_WINDOW_HANDLER(editDeleteObject)
PYX_WINDOW_HANDLER(editDeleteObjectTypeBend)
PYX_WINDOW_HANDLER(editDeleteObjectTypeCone)
PYX_WINDOW_HANDLER(editDeleteObjectTypeDished)
PYX_WINDOW_HANDLER(editDeleteObjectTypeFlange)
PYX_WINDOW_HANDLER(editDeleteObjectTypePipe)
PYX_WINDOW_HANDLER(editDeleteObjectTypePlane)
PYX_WINDOW_HANDLER(editDeleteObjectTypePoint)
PYX_WINDOW_HANDLER(editDeleteObjectTypeSection)
PYX_WINDOW_HANDLER(editDeleteObjectTypeSphere)
PYX_WINDOW_HANDLER(editDeleteObjectTypeMesh)
PYX_WINDOW_HANDLER(editExtendManually)
PYX_WINDOW_HANDLER(editExtendToPlane)
PYX_WINDOW_HANDLER(viewModellingControl)
PYX_WINDOW_HANDLER(viewStandardFitting)
PYX_WINDOW_HANDLER(toolsCaptureCloudInside3)
PYX_WINDOW_HANDLER(toolsCaptureCloudInside)
PYX_WINDOW_HANDLER(toolsCaptureCloudOutside)
PYX_WINDOW_HANDLER(toolsFlyingRotation)
PYX_WINDOW_HANDLER(toolsFlyingTranslation)
PYX_WINDOW_HANDLER(toolsFlyingSelectRotation)
PYX_WINDOW_HANDLER(toolsFlyingViewpointRotation)
PYX_WINDOW_HANDLER(toolsPointsDataOpsDataThinning)
PYX_WINDOW_HANDLER(toolsPointsDataOpsUndelete)
PYX_WINDOW_HANDLER(toolsScanWindowOpsContrast)
PYX_WINDOW_HANDLER(toolsScanWindowOpsMaskMixedPixel)
PYX_WINDOW_HANDLER(toolsScanWindowOpsSegmentApply)
PYX_WINDOW_HANDLER(toolsScanWindowOpsSegmentJoin)
PYX_WINDOW_HANDLER(toolsScanWindowOpsSegmentPipe)
PYX_WINDOW_HANDLER(toolsScanWindowOpsSegmentPlane)
PYX_WINDOW_HANDLER(toolsShowObjectInfo)
PYX_WINDOW_HANDLER(toolsShowPositionalInfo)
PYX_WINDOW_HANDLER(toolsVolumeClipping)
PYX_WINDOW_HANDLER(toolsCancelVolumeClipping)
PYX_WINDOW_HANDLER(toolsCreateSlice)
PYX_WINDOW_HANDLER(toolsGeneratePlanView)
PYX_WINDOW_HANDLER(toolsFlyingZoomToPoint)
PYX_WINDOW_HANDLER(toolsMeasure1)
PYX_WINDOW_HANDLER(toolsMeasure2)
PYX_WINDOW_HANDLER(toolsMeasure3)
PYX_WINDOW_HANDLER(toolsMeasure4)
PYX_WINDOW_HANDLER(toolsMeasure5)
PYX_WINDOW_HANDLER(toolsMeasure7)
PYX_WINDOW_HANDLER(toolsManipulateObjects)
PYX_WINDOW_HANDLER(toolsSingleTargetReg)
PYX_WINDOW_HANDLER(modelPipesFitPipeToCloud)
PYX_WINDOW_HANDLER(modelPipesRefitPipeConstrained)
PYX_WINDOW_HANDLER(modelPipesFitBendToCloud)
PYX_WINDOW_HANDLER(modelPipesFitDishedEndToCloud)
PYX_WINDOW_HANDLER(modelPipesFitFlangeToCloud)
PYX_WINDOW_HANDLER(modelPipesExtendPipe)
PYX_WINDOW_HANDLER(modelPipesHollowPipe)
PYX_WINDOW_HANDLER(modelPipesBlend)
PYX_WINDOW_HANDLER(modelPipesIntersect)
PYX_WINDOW_HANDLER(modelPipesPatchDished)
PYX_WINDOW_HANDLER(modelPipesPatchFlange)
PYX_WINDOW_HANDLER(modelPipesPatchReducer)
PYX_WINDOW_HANDLER(modelPipesPatchBend)
PYX_WINDOW_HANDLER(modelPipesHealing)
PYX_WINDOW_HANDLER(modelPlanesFitPlaneToCloud)
PYX_WINDOW_HANDLER(modelPlanesRefitPlaneConstrained)
PYX_WINDOW_HANDLER(modelPlanesAddVertex)
PYX_WINDOW_HANDLER(modelPlanesMoveVertex)
PYX_WINDOW_HANDLER(modelPlanesProjectVertex)
PYX_WINDOW_HANDLER(modelPlanesRedefineAllVertices)
PYX_WINDOW_HANDLER(modelPlanesDeleteVertex)
PYX_WINDOW_HANDLER(modelPlanesCutHole)
PYX_WINDOW_HANDLER(modelPlanesSweepPlane)
PYX_WINDOW_HANDLER(modelPlanesIntersect2Planes)
PYX_WINDOW_HANDLER(modelPlanesIntersect3Concave)
PYX_WINDOW_HANDLER(modelPlanesIntersect3Convex)
PYX_WINDOW_HANDLER(modelPlanesDefineGround)
PYX_WINDOW_HANDLER(modelStandardFittingsPipes)
PYX_WINDOW_HANDLER(modelStandardFittingsSquares)
PYX_WINDOW_HANDLER(modelStandardFittingsIBeams)
PYX_WINDOW_HANDLER(modelStandardFittingsCBeams)
PYX_WINDOW_HANDLER(modelStandardFittingsLBeams)
PYX_WINDOW_HANDLER(modelStandardFittingsTBeams)
PYX_WINDOW_HANDLER(modelStandardFittingsSpheres)
PYX_WINDOW_HANDLER(modelSurveyBallsPlaceManually)
PYX_WINDOW_HANDLER(modelSurveyBallsPlaceIntersection)
PYX_WINDOW_HANDLER(modelOtherFitConeToCloud)
PYX_WINDOW_HANDLER(modelOtherFitMeshToCloud)
PYX_WINDOW_HANDLER(modelOtherFitSphereToCloud)
PYX_WINDOW_HANDLER(modelOtherUserDefinedProfiles)
PYX_WINDOW_HANDLER(modelPipesPatchValve1)
PYX_WINDOW_HANDLER(modelPipesPatchValve2)
PYX_WINDOW_HANDLER(modelPipesPatchValve3)
PYX_WINDOW_HANDLER(modelPipesPatchValve4)
PYX_WINDOW_HANDLER(modelPipesPatchValve5)
PYX_WINDOW_HANDLER(modelPipesPatchValve6)
PYX_WINDOW_HANDLER(modelPipesPatchValve7)
PYX_WINDOW_HANDLER(modelPipesPatchValve8)
PYX_WINDOW_HANDLER(modelPipesCutPipe)
PYX_WINDOW_HANDLER(modelPipesSnapFlangeBackFace)
PYX_WINDOW_HANDLER(modelPipesPatchSpacer)
PYX_WINDOW_HANDLER(model2PipesPatchDished)
PYX_WINDOW_HANDLER(model2PipesPatchFlange)
PYX_WINDOW_HANDLER(model2PipesPatchReducer)
PYX_WINDOW_HANDLER(model2PipesPatchBend)
PYX_WINDOW_HANDLER(modelPipesPatchTee)
PYX_WINDOW_HANDLER(modelPipesPatchPipe)
PYX_WINDOW_HANDLER(modelPipesPatchNozzle)
PYX_WINDOW_HANDLER(modelPipesPatchOlet)
PYX_WINDOW_HANDLER(model2PipesPatchValve)
PYX_WINDOW_HANDLER(model2PipesPatchPipeBend)
PYX_WINDOW_HANDLER(model2PipesPatchUnclassified)
// The calling slots do the work of these themselves.
PYX_WINDOW_HANDLER(edit2DOptions)
PYX_WINDOW_HANDLER(edit3DOptions)
PYX_WINDOW_HANDLER(viewUserDefinedProfiles)
PYX_WINDOW_HANDLER(modelStructuralFitOptions)
PYX_WINDOW_HANDLER(optionsWorkspaceClear)
PYX_WINDOW_HANDLER(optionsWorkspaceRestore)
PYX_WINDOW_HANDLER(optionsWorkspaceSave)
PYX_WINDOW_HANDLER(helpWhatsThis)
// The global options dialog belongs to the options subsystem, not built yet.
PYX_WINDOW_HANDLER(optionsGlobalOptions)
#undef PYX_WINDOW_HANDLER

int PyxCommandObject::helpAboutQt(unionType, int, int, int)
{
    traceHandler("helpAboutQt");
    if (aboutQtEntry)
        aboutQtEntry();
    return 0;
}

int PyxCommandObject::setFileOperation(unionType, int codeB, int codeC, int codeD)
{
    traceHandler("setFileOperation");
    if (codeB == 1) {
        for (auto [kind, value] : fileKinds) {
            if (kind == codeC) {
                options_->currentFileReadType = value;
                return 0;
            }
        }
        return 1;
    }
    if (codeB == 2) {
        exportVersionMajor = codeC;
        exportVersionMinor = codeD;
        return 0;
    }
    return 1;
}

int PyxCommandObject::fileSelect(std::string /*first*/, std::string fileName)
{
    for (char& c : fileName)
        if (c == '/')
            c = '\\';
    const std::size_t slash = fileName.find_last_of('\\');
    const std::string directory = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    for (const FileOperation& operation : fileOperations) {
        if (operation.value != options_->currentFileReadType)
            continue;
        if (operation.kind)
            options_->setCurrentDirectory(operation.kind, directory);
        if (operation.trace && mainWindowDebug)
            runLog << "PyxFunctionality::fileSelect ==> " << operation.trace << std::endl;
        // The loaders and the window commands each operation runs belong to
        // the model, scan and view windows, which this program does not open yet.
        return 0;
    }
    runLog << "fileSelect() ==> UNKNOWN gv->currentFileReadType !!" << std::endl;
    return 1;
}

int PyxCommandObject::addNewModel()
{
    traceHandler("addNewModel");
    return 0;
}

int PyxCommandObject::exportModelReport()
{
    if (!threeDWindowActive())
        messageCallback("No active 3D Modelling Window selected!", 0);
    return 0;
}

int PyxCommandObject::exportTargetReport()
{
    if (!threeDWindowActive())
        messageCallback("No active 3D Modelling Window selected!", 0);
    return 0;
}

int PyxCommandObject::openModelWindow(const std::string& /*path*/)
{
    // No model holder can be made before the model windows exist.
    return 1;
}

int PyxCommandObject::getGlobalVariable(unionType* out, int item, int, int)
{
    GlobalVariables& gv = *options_;
    auto kindDir = [&](const char* kind) -> void* { return &gv.fileKind(kind)->directory; };
    auto kindExt = [&](const char* kind) -> void* { return &gv.fileKind(kind)->extensions; };
    auto kindCurrent = [&](const char* kind) -> void* { return &gv.fileKind(kind)->currentDirectory; };
    void* p = nullptr;
    switch (item) {
    case 1: p = &gv.xyzimExtension; break;
    case 51: p = &gv.wzcExtension; break;
    case 53: p = &gv.wzsExtension; break;
    case 2: p = &gv; break;
    case 3: out->i = gv.currentFileReadType; return 0;
    case 4: out->i = gv.defaultIOUnits; return 0;
    case 10: p = kindDir("ASCII"); break;
    case 9: p = kindExt("ASCII"); break;
    case 37: p = kindDir("Survey"); break;
    case 36: p = kindExt("Survey"); break;
    case 14: p = kindDir("Model"); break;
    case 13: p = kindExt("Model"); break;
    case 20: p = kindDir("Standard"); break;
    case 19: p = kindExt("Standard"); break;
    case 16: p = kindDir("Picture"); break;
    case 15: p = kindExt("Picture"); break;
    case 18: p = kindDir("Plan"); break;
    case 17: p = kindExt("Plan"); break;
    case 28: p = kindDir("IGRIP"); break;
    case 27: p = kindExt("IGRIP"); break;
    case 24: p = kindDir("STL"); break;
    case 23: p = kindExt("STL"); break;
    case 26: p = kindDir("VRML"); break;
    case 25: p = kindExt("VRML"); break;
    case 22: p = &gv.backupDirectory; break;
    case 55: p = kindCurrent("Scan"); break;
    case 56: p = kindCurrent("ASCII"); break;
    case 58: p = kindCurrent("Model"); break;
    case 59: p = kindCurrent("Standard"); break;
    case 60: p = kindCurrent("Survey"); break;
    case 61: p = kindCurrent("Picture"); break;
    case 62: p = kindCurrent("Plan"); break;
    case 63: p = kindCurrent("IGRIP"); break;
    case 64: p = kindCurrent("STL"); break;
    case 65: p = kindCurrent("VRML"); break;
    case 38: out->i = gv.defaultIntensityClippingLow; return 0;
    case 39: out->i = gv.defaultIntensityClippingHigh; return 0;
    case 40: out->i = gv.defaultRangeClippingNear; return 0;
    case 41: out->i = gv.defaultRangeClippingFar; return 0;
    case 42: out->d = gv.defaultClippingPlanesNear; return 0;
    case 43: out->d = gv.defaultClippingPlanesFar; return 0;
    case 44: out->d = gv.defaultFlyingSensitivity; return 0;
    case 48: out->i = gv.defaultDebugLevel; return 0;
    case 49: out->i = gv.defaultHistorySize; return 0;
    case 50: out->i = gv.defaultBackupSize; return 0;
    default:
        return 1;
    }
    out->p = p;
    return 0;
}

int openScanFromCommandLine(const std::string& name)
{
    auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
    if (!commands)
        return 1;
    commands->options()->currentFileReadType = GV_XYZIM_OPEN;
    return commands->fileSelect(std::string(), name);
}
