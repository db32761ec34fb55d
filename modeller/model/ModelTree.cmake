# The modeller's document and its views, as two libraries. `model_document`
# holds the model tree (model/), the modelled objects (entities/, pipework/,
# primitives/), the catalogue engine (components/), the annotations and the
# reports: no window, no GL, no Qt Widgets of its own. `model` holds the
# views over it (view3d/, view2d/, bubble/, plans/, tools3d/), which call
# each other both ways and so stay one library. The shell, the solid-model
# layer, the scans and the kernel stay below both. Included from
# modeller/model/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Sql Widgets OpenGL OpenGLWidgets Test)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(LibXml2 REQUIRED)
include(DocumentLinks)

get_filename_component(model_tree_modeller ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(model_document_folders model entities entities/export pipework components components/standards
  primitives annotations reports)
set(model_view_folders view3d view3d/drawing view3d/dialogs bubble view2d plans tools3d)

# Each folder's *.cpp files, its tests/*.cpp and tests/window/*.cpp files and
# the folder itself for includes, into <prefix>_sources,
# <prefix>_test_sources, <prefix>_window_test_sources and <prefix>_includes.
function(model_tree_glob prefix)
  foreach(kind sources test_sources window_test_sources includes)
    set(${kind} "")
  endforeach()
  foreach(folder ${ARGN})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${model_tree_modeller}/${folder}/*.cpp)
    file(GLOB folder_tests CONFIGURE_DEPENDS ${model_tree_modeller}/${folder}/tests/*.cpp)
    file(GLOB folder_window_tests CONFIGURE_DEPENDS ${model_tree_modeller}/${folder}/tests/window/*.cpp)
    list(APPEND sources ${folder_sources})
    list(APPEND test_sources ${folder_tests})
    list(APPEND window_test_sources ${folder_window_tests})
    list(APPEND includes ${model_tree_modeller}/${folder})
  endforeach()
  foreach(kind sources test_sources window_test_sources includes)
    set(${prefix}_${kind} ${${kind}} PARENT_SCOPE)
  endforeach()
endfunction()
model_tree_glob(model_document ${model_document_folders})
model_tree_glob(model_view ${model_view_folders})

add_library(model_document STATIC ${model_document_sources})
forget_moc_timestamp(model_document)
target_include_directories(model_document PUBLIC ${model_document_includes} ${PROJECT_SOURCE_DIR})
target_link_libraries(model_document PUBLIC project_version solids mesh scan kernel core fit
  shellbase dialogs_core database registration export_writers modelsupport view2d_targets
  Qt6::Core Qt6::Gui Qt6::Sql)
# The model report import reads its XML with libxml2's streaming parser.
target_link_libraries(model_document PRIVATE LibXml2::LibXml2)
# The document library reaches no widget or GL library (checked once every
# folder has added its links).
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL check_no_widget_links model_document)

add_library(model STATIC ${model_view_sources})
forget_moc_timestamp(model)
target_include_directories(model PUBLIC ${model_view_includes})
target_link_libraries(model PUBLIC model_document dialogs shell options
  Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets OpenGL::GL)
# The views draw the scans, the connection frames and the mesh models
# through the GL parts of their libraries.
target_link_libraries(model PUBLIC scan_drawing solids_drawing mesh_drawing OpenGL::GLU)
# The bubble viewers' target-plate fit and the 2D window's entries.
target_link_libraries(model PUBLIC view2d)
# The 3D window fills the CAD-link server's worker table.
if(TARGET cadlinkserver)
  target_link_libraries(model PUBLIC cadlinkserver)
endif()

# The document folders' tests/ are the document's own test program: it links
# the document library only and makes no window (a test that needs one fails
# to link here and goes to tests/window/).
if(model_document_test_sources)
  add_executable(model_document_tests ${model_document_test_sources})
  forget_moc_timestamp(model_document_tests)
  target_link_libraries(model_document_tests PRIVATE model_document
    GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(model_document_tests PRIVATE
    TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(model_document_tests
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "model_document")
  # Nor does its test program.
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL check_no_widget_links model_document_tests)
endif()

# One test program over the document folders' tests/window/ folders and the
# view folders' tests/ folders, with the document tests' fixtures. Widget
# tests run on Qt's offscreen platform; the drawing tests make their own
# off-screen GL context under the X display that the test run provides (Xvfb).
set(model_document_fixtures "")
foreach(folder ${model_document_folders})
  file(GLOB folder_fixtures CONFIGURE_DEPENDS ${model_tree_modeller}/${folder}/tests/*Fixture.cpp)
  list(APPEND model_document_fixtures ${folder_fixtures})
endforeach()
set(model_tree_test_sources ${model_document_window_test_sources} ${model_view_test_sources}
  ${model_view_window_test_sources} ${model_document_fixtures})
if(model_tree_test_sources)
  add_executable(model_tests ${model_tree_test_sources})
  forget_moc_timestamp(model_tests)
  target_link_libraries(model_tests PRIVATE model Qt6::Test
    GTest::gtest GTest::gmock GTest::gtest_main)
  # The model report tests read the written file with libxml2 as another
  # program would.
  target_link_libraries(model_tests PRIVATE LibXml2::LibXml2)
  # The annotation store's database test connects through the connection dialog.
  target_link_libraries(model_tests PRIVATE database_editor)
  # The mesh object's drawing test makes its own off-screen GLX context; the
  # point marker and exclusive-or drawing tests read pixels back from a GLX
  # pixel buffer.
  find_package(OpenGL REQUIRED COMPONENTS GLX)
  find_package(X11 REQUIRED)
  target_link_libraries(model_tests PRIVATE OpenGL::GLX X11::X11)
  target_compile_definitions(model_tests PRIVATE
    TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # Screenshots of the views stay in the build tree for a look.
  target_compile_definitions(model_tests PRIVATE TEST_SCREENSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  # The cases that show a GL view (a shown QOpenGLWidget takes the offscreen
  # platform down) run on the xcb platform, on the X display the test run
  # provides; every other case runs offscreen. One list decides both.
  set(model_tests_on_display
    "ModelWindowFrame.*"
    "ModelWindowTest.TheFrameHoldsThePlanPane*"
    "ModelWindowSlotsTest.TheFrameTakesTheNewWidth*"
    "SelectionPulse.*"
    "SceneDrawing.*"
    "BubbleOverlayMarks.*"
    "BubbleOverlayBand.*"
    "BubbleGl.TheWidgetsFrames*"
    "PointToolsTest.EachPickIsMarked*"
    "WindowLinkViewTest.AnOffScreenPicture*"
    "WindowLinkViewTest.TheRenderTargetFollows*"
    "ClashVolumeProcess.ProcessTakesAListId*"
    "WindowLights.*"
    "ViewHooksTest.TheLassosRubberSegment*"
    "ViewHooksTest.TheRubberBandsVee*"
    "ViewHooksTest.LabelsAreDrawnInYellow*")
  list(JOIN model_tests_on_display ":" on_display_filter)
  gtest_discover_tests(model_tests
    DISCOVERY_TIMEOUT 120
    TEST_FILTER "-${on_display_filter}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "model")
  gtest_discover_tests(model_tests
    DISCOVERY_TIMEOUT 120
    TEST_FILTER "${on_display_filter}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" LABELS "model" TIMEOUT 300)
endif()

# The link check on a small project (tests/data/document_links): a widget
# library reached through a lower library, GLU through a lower one's lower
# one, the project's own widget library by its name, and a clean tree.
foreach(case AWidgetLibraryBelowFails:widgets GluBelowFails:glu AProjectWidgetLibraryFails:shell ACleanTreePasses:clean)
  string(REPLACE ":" ";" case ${case})
  list(GET case 0 name)
  list(GET case 1 fixture_case)
  add_test(NAME DocumentLinks.${name}
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/tests/data/document_links
            -B ${CMAKE_CURRENT_BINARY_DIR}/document_links/${fixture_case} -DCASE=${fixture_case})
endforeach()
set_tests_properties(DocumentLinks.AWidgetLibraryBelowFails PROPERTIES
  PASS_REGULAR_EXPRESSION "doc -> lower -> widgets -> Qt6::Widgets")
set_tests_properties(DocumentLinks.GluBelowFails PROPERTIES
  PASS_REGULAR_EXPRESSION "doc -> lower -> kernel -> -lGLU")
set_tests_properties(DocumentLinks.AProjectWidgetLibraryFails PROPERTIES
  PASS_REGULAR_EXPRESSION "doc -> lower -> shell")
set_tests_properties(DocumentLinks.ACleanTreePasses PROPERTIES
  PASS_REGULAR_EXPRESSION "doc links no widget or GL library"
  FAIL_REGULAR_EXPRESSION "must not link")
