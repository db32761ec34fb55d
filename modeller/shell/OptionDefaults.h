#pragma once
// The default of every option and the program version from which it applies.
// Rows are read by position; the key only names the row. When the options
// file was saved by a program older than a row's version, the row's default
// replaces the stored value of a gated option.

enum OptionType : int {
    OPT_TEXT = 1,
    OPT_INTEGER = 3,
    OPT_REAL = 4,
    OPT_END = 999
};

struct OptionDefault {
    const char* key;
    int type;
    const char* defaultValue;
    int version;
};

// OPTION_ROW(key, type, default text, version)
#define VANDREL_OPTION_ROWS(OPTION_ROW)                                     \
    OPTION_ROW(DefaultScanDir, OPT_TEXT, "", 3500000)                       \
    OPTION_ROW(DefaultScanExt, OPT_TEXT, "wzs wzc XYZim", 3500000)          \
    OPTION_ROW(DefaultAscDir, OPT_TEXT, "", 3500000)                        \
    OPTION_ROW(DefaultAscExt, OPT_TEXT, "asc", 3500000)                     \
    OPTION_ROW(DefaultSurveyDir, OPT_TEXT, "", 3500000)                     \
    OPTION_ROW(DefaultSurveyExt, OPT_TEXT, "crd K idx", 3920000)            \
    OPTION_ROW(DefaultModDir, OPT_TEXT, "", 3500000)                        \
    OPTION_ROW(DefaultModExt, OPT_TEXT, "sat", 3500000)                     \
    OPTION_ROW(DefaultIntLow, OPT_INTEGER, "20", 3500000)                   \
    OPTION_ROW(DefaultIntHi, OPT_INTEGER, "32768", 3500000)                 \
    OPTION_ROW(DefaultStandardDir, OPT_TEXT, "", 3500000)                   \
    OPTION_ROW(DefaultStandardExt, OPT_TEXT, "sta", 3500000)                \
    OPTION_ROW(DefaultXYZimMaskDir, OPT_TEXT, "", 3500000)                  \
    OPTION_ROW(DefaultXYZimMaskExt, OPT_TEXT, "msk", 3500000)               \
    OPTION_ROW(DefaultBckDir, OPT_TEXT, "", 3500000)                        \
    OPTION_ROW(DefaultRangeLow, OPT_INTEGER, "400", 3500000)                \
    OPTION_ROW(DefaultRangeHi, OPT_INTEGER, "25000", 3500000)               \
    OPTION_ROW(DefaultClippingNear, OPT_REAL, "0.1", 3500000)               \
    OPTION_ROW(DefaultClippingFar, OPT_REAL, "1000.0", 3950000)             \
    OPTION_ROW(DefaultFlyingSensitivity, OPT_REAL, "0.02", 3500000)         \
    OPTION_ROW(DefaultDebugLevel, OPT_INTEGER, "0", 3500000)                \
    OPTION_ROW(DefaultHistorySize, OPT_INTEGER, "20", 3500000)              \
    OPTION_ROW(DefaultBackupSize, OPT_INTEGER, "10", 3500000)               \
    OPTION_ROW(DefaultPictureDir, OPT_TEXT, "", 3500000)                    \
    OPTION_ROW(DefaultPictureExt, OPT_TEXT, "png", 3500000)                 \
    OPTION_ROW(DefaultDxfDir, OPT_TEXT, "", 3500000)                        \
    OPTION_ROW(DefaultDxfExt, OPT_TEXT, "dxf", 3500000)                     \
    OPTION_ROW(DefaultIgripDir, OPT_TEXT, "", 3500000)                      \
    OPTION_ROW(DefaultIgripExt, OPT_TEXT, "igrip", 3500000)                 \
    OPTION_ROW(DefaultStlDir, OPT_TEXT, "", 3500000)                        \
    OPTION_ROW(DefaultStlExt, OPT_TEXT, "stl", 3500000)                     \
    OPTION_ROW(DefaultVrmlDir, OPT_TEXT, "", 3500000)                       \
    OPTION_ROW(DefaultVrmlExt, OPT_TEXT, "wrl", 3500000)                    \
    OPTION_ROW(DefaultIOUnits, OPT_INTEGER, "0", 3500000)                   \
    OPTION_ROW(DefaultWZCExt, OPT_TEXT, "wzc", 3500000)                     \
    OPTION_ROW(DefaultWZSExt, OPT_TEXT, "wzs", 3500000)                     \
    OPTION_ROW(DefaultXYZimExt, OPT_TEXT, "XYZim", 3500000)                 \
    OPTION_ROW(HelpManual, OPT_TEXT, "", 3500000)                           \
    OPTION_ROW(LastScanDir, OPT_TEXT, "", 3500000)                          \
    OPTION_ROW(LastAscDir, OPT_TEXT, "", 3500000)                           \
    OPTION_ROW(LastModDir, OPT_TEXT, "", 3500000)                           \
    OPTION_ROW(LastStandardDir, OPT_TEXT, "", 3500000)                      \
    OPTION_ROW(LastPictureDir, OPT_TEXT, "", 3500000)                       \
    OPTION_ROW(LastDxfDir, OPT_TEXT, "", 3500000)                           \
    OPTION_ROW(LastIgripDir, OPT_TEXT, "", 3500000)                         \
    OPTION_ROW(LastStlDir, OPT_TEXT, "", 3500000)                           \
    OPTION_ROW(LastVrmlDir, OPT_TEXT, "", 3500000)                          \
    OPTION_ROW(LastSurveyDir, OPT_TEXT, "", 3500000)                        \
    OPTION_ROW(LastXYZimMaskDir, OPT_TEXT, "", 3500000)                     \
    OPTION_ROW(DefaultTargetType, OPT_INTEGER, "0", 3500000)                \
    OPTION_ROW(ObjectInfoInWorldCoords, OPT_INTEGER, "1", 3500000)          \
    OPTION_ROW(UsefulRange, OPT_REAL, "25.0", 3500000)                      \
    OPTION_ROW(DecimalPlaces, OPT_INTEGER, "4", 3500000)                    \
    OPTION_ROW(CoordinateSystem, OPT_INTEGER, "0", 3500000)                 \
    OPTION_ROW(FittingToolbarState, OPT_INTEGER, "4", 3500000)              \
    OPTION_ROW(DataPointsToolbarState, OPT_INTEGER, "6", 3500000)           \
    OPTION_ROW(MiscToolbarState, OPT_INTEGER, "4", 3500000)                 \
    OPTION_ROW(ModelPlaneToolbarState, OPT_INTEGER, "6", 3500000)           \
    OPTION_ROW(ModelPipeToolbarState, OPT_INTEGER, "6", 3500000)            \
    OPTION_ROW(ModelValveToolbarState, OPT_INTEGER, "6", 3500000)           \
    OPTION_ROW(ModelMiscToolbarState, OPT_INTEGER, "6", 3500000)            \
    OPTION_ROW(ViewerToolbarState, OPT_INTEGER, "2", 3500000)               \
    OPTION_ROW(ComponentsBrowserState, OPT_INTEGER, "5", 3500000)           \
    OPTION_ROW(MeasurementLogState, OPT_INTEGER, "6", 3500000)              \
    OPTION_ROW(LightingPropsRed0, OPT_REAL, "0.8", 3500000)                 \
    OPTION_ROW(LightingPropsRed1, OPT_REAL, "0.5", 3500000)                 \
    OPTION_ROW(LightingPropsRed2, OPT_REAL, "0.2", 3500000)                 \
    OPTION_ROW(LightingPropsGreen0, OPT_REAL, "0.2", 3500000)               \
    OPTION_ROW(LightingPropsGreen1, OPT_REAL, "0.8", 3500000)               \
    OPTION_ROW(LightingPropsGreen2, OPT_REAL, "0.5", 3500000)               \
    OPTION_ROW(LightingPropsBlue0, OPT_REAL, "0.2", 3500000)                \
    OPTION_ROW(LightingPropsBlue1, OPT_REAL, "0.5", 3500000)                \
    OPTION_ROW(LightingPropsBlue2, OPT_REAL, "0.8", 3500000)                \
    OPTION_ROW(LightingPropsGrey0, OPT_REAL, "0.8", 3500000)                \
    OPTION_ROW(LightingPropsGrey1, OPT_REAL, ".85", 3500000)                \
    OPTION_ROW(LightingPropsGrey2, OPT_REAL, "0.8", 3500000)                \
    OPTION_ROW(LightOn0, OPT_INTEGER, "0", 3500000)                         \
    OPTION_ROW(LightIntensity0, OPT_REAL, "0.3", 3500000)                   \
    OPTION_ROW(LightOn1, OPT_INTEGER, "1", 3500000)                         \
    OPTION_ROW(LightIntensity1, OPT_REAL, "0.7", 3500000)                   \
    OPTION_ROW(LightOn2, OPT_INTEGER, "1", 3500000)                         \
    OPTION_ROW(LightIntensity2, OPT_REAL, "0.7", 3500000)                   \
    OPTION_ROW(LightOn3, OPT_INTEGER, "0", 3500000)                         \
    OPTION_ROW(LightIntensity3, OPT_REAL, "0.3", 3500000)                   \
    OPTION_ROW(LightOn4, OPT_INTEGER, "0", 3500000)                         \
    OPTION_ROW(LightIntensity4, OPT_REAL, "0.3", 3500000)                   \
    OPTION_ROW(LightOn5, OPT_INTEGER, "1", 3500000)                         \
    OPTION_ROW(LightIntensity5, OPT_REAL, "0.7", 3500000)                   \
    OPTION_ROW(LightOn6, OPT_INTEGER, "0", 3500000)                         \
    OPTION_ROW(LightIntensity6, OPT_REAL, "0.3", 3500000)                   \
    OPTION_ROW(LightOn7, OPT_INTEGER, "0", 3500000)                         \
    OPTION_ROW(LightIntensity7, OPT_REAL, "0.3", 3500000)                   \
    OPTION_ROW(LightingShining, OPT_INTEGER, "1", 3500000)                  \
    OPTION_ROW(LightingShaded, OPT_INTEGER, "0", 3500000)                   \
    OPTION_ROW(FlightMode, OPT_INTEGER, "0", 3500000)                       \
    OPTION_ROW(SphereTargetSize, OPT_REAL, "0.15", 3500000)                 \
    OPTION_ROW(AnnotationsInDatabase, OPT_INTEGER, "0", 3500000)            \
    OPTION_ROW(DefaultWindowSizeX, OPT_INTEGER, "400", 3500000)             \
    OPTION_ROW(DefaultWindowSizeY, OPT_INTEGER, "400", 3500000)             \
    OPTION_ROW(LastDbUserName, OPT_TEXT, "", 3500000)                       \
    OPTION_ROW(LastHostName, OPT_TEXT, "", 3500000)                         \
    OPTION_ROW(LastPassword, OPT_TEXT, "", 3500000)                         \
    OPTION_ROW(SavePasswords, OPT_INTEGER, "0", 3500000)                    \
    OPTION_ROW(StatusAreaFontSize, OPT_INTEGER, "10", 3500000)              \
    OPTION_ROW(Default2DWindowSizeX, OPT_INTEGER, "630", 3500000)           \
    OPTION_ROW(Default2DWindowSizeY, OPT_INTEGER, "270", 3500000)           \
    OPTION_ROW(Default2DWindowZoom, OPT_INTEGER, "16", 3500000)             \
    OPTION_ROW(ModelReportsInDatabase, OPT_INTEGER, "0", 3500000)           \
    OPTION_ROW(GlobalPointSize, OPT_INTEGER, "2", 3500000)                  \
    OPTION_ROW(UseStandardsForPipeFitting, OPT_INTEGER, "1", 3500000)       \
    OPTION_ROW(FlatTargetSize, OPT_REAL, "0.17", 3500000)                   \
    OPTION_ROW(UseTargetNormalsForPredictions, OPT_INTEGER, "1", 3500000)   \
    OPTION_ROW(DrawObjectConnectors, OPT_INTEGER, "1", 3500000)             \
    OPTION_ROW(LastDbDriver, OPT_TEXT, "", 3500000)                         \
    OPTION_ROW(AnnotationFontFamily, OPT_TEXT, "Courier", 3500000)          \
    OPTION_ROW(AnnotationFontSize, OPT_INTEGER, "10", 3500000)              \
    OPTION_ROW(AnnotationFontWeight, OPT_INTEGER, "50", 3500000)            \
    OPTION_ROW(AnnotationFontItalic, OPT_INTEGER, "0", 3500000)             \
    OPTION_ROW(ModelStructuralToolbarState, OPT_INTEGER, "6", 3500000)      \
    OPTION_ROW(StructuralFittingVertConstraint, OPT_INTEGER, "0", 3500000)  \
    OPTION_ROW(StructuralFittingHorizConstraint, OPT_INTEGER, "0", 3500000) \
    OPTION_ROW(StructuralFittingGatingAngle, OPT_REAL, "5.0", 3500000)      \
    OPTION_ROW(SizeOfScanSitesInPlan, OPT_REAL, "2.0", 3500000)             \
    OPTION_ROW(Model2PipeToolbarState, OPT_INTEGER, "6", 3500000)           \
    OPTION_ROW(MinEdgeLength, OPT_REAL, "1.0", 3500000)                     \
    OPTION_ROW(MaxEdgeLength, OPT_REAL, "18.0", 3500000)                    \
    OPTION_ROW(DefaultBubbleSizeX, OPT_INTEGER, "400", 3500000)             \
    OPTION_ROW(DefaultBubbleSizeY, OPT_INTEGER, "400", 3500000)             \
    OPTION_ROW(DefaultBubbleZoom, OPT_INTEGER, "1", 3500000)                \
    OPTION_ROW(DefaultShowCoordAxes, OPT_INTEGER, "1", 3500000)             \
    OPTION_ROW(NameUnnamedTargets, OPT_INTEGER, "0", 3500000)               \
    OPTION_ROW(ReadAutotargetCodes, OPT_INTEGER, "1", 3500000)              \
    OPTION_ROW(LastActiveDiscipline, OPT_TEXT, "Pipework", 3500000)         \
    OPTION_ROW(ExportAsDesigned, OPT_INTEGER, "1", 3500000)

enum OptionRow : int {
#define VANDREL_ROW_INDEX(key, type, value, version) row_##key,
    VANDREL_OPTION_ROWS(VANDREL_ROW_INDEX)
#undef VANDREL_ROW_INDEX
    optionRowCount  // the index of the end row "NULL"
};

// The option rows, then the end row (key "NULL", type 999, default "", version 0).
extern const OptionDefault optionDefaultsTable[optionRowCount + 1];

// The row of that key, or null (the end row is never found).
const OptionDefault* findOptionDefault(const char* key);
