# The model tree (model/), the modelled entities (entities/), the object
# classes they build (pipework/, primitives/) and the 3D window (view3d/) call
# each other both ways, so they form one library (the modelling tools in
# tools3d/ are members of the 3D window and join it too); the shell, the solid-model
# layer, the scans and the kernel stay below it. Included from
# modeller/model/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets Test)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)

get_filename_component(model_tree_modeller ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(model_tree_folders model entities entities/export pipework components/standards primitives view3d view3d/drawing view3d/dialogs components bubble view2d plans annotations reports tools3d)

set(model_tree_sources "")
set(model_tree_test_sources "")
set(model_tree_includes "")
foreach(folder ${model_tree_folders})
  file(GLOB folder_sources CONFIGURE_DEPENDS ${model_tree_modeller}/${folder}/*.cpp)
  file(GLOB folder_tests CONFIGURE_DEPENDS ${model_tree_modeller}/${folder}/tests/*.cpp)
  list(APPEND model_tree_sources ${folder_sources})
  list(APPEND model_tree_test_sources ${folder_tests})
  list(APPEND model_tree_includes ${model_tree_modeller}/${folder})
endforeach()

add_library(model STATIC ${model_tree_sources})
forget_moc_timestamp(model)
target_include_directories(model PUBLIC ${model_tree_includes} ${PROJECT_SOURCE_DIR})
target_link_libraries(model PUBLIC project_version solids dialogs shell mesh scan kernel core
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::OpenGL Qt6::OpenGLWidgets OpenGL::GL)
# The views draw the scans, the connection frames and the mesh models
# through the GL parts of their libraries.
target_link_libraries(model PUBLIC scan_drawing solids_drawing mesh_drawing OpenGL::GLU)
# The model report import reads its XML with libxml2's streaming parser.
find_package(LibXml2 REQUIRED)
target_link_libraries(model PRIVATE LibXml2::LibXml2)
if(TARGET modelsupport)
  target_link_libraries(model PUBLIC modelsupport)
endif()
# The scan nodes open the 2D scan window and the bubble viewers.
foreach(view_lib view2d)
  if(TARGET ${view_lib})
    target_link_libraries(model PUBLIC ${view_lib})
  endif()
endforeach()
if(TARGET registration)
  target_link_libraries(model PUBLIC registration)
endif()
# The objects write their lengths in the user's units and fill the dialogs'
# records (dialogs/core/, no widgets).
target_link_libraries(model PUBLIC dialogs_core)
# The 3D window fills the CAD-link server's worker table.
if(TARGET cadlinkserver)
  target_link_libraries(model PUBLIC cadlinkserver)
endif()
# The model export driver asks through the options dialogs (length units,
# the filtered save dialog).
if(TARGET options)
  target_link_libraries(model PUBLIC options)
endif()

# One test program over the folders' tests/ folders. Widget tests run on Qt's
# offscreen platform; the drawing tests make their own off-screen GL context
# under the X display that the test run provides (Xvfb).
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
  # The mesh object's drawing test makes its own off-screen GLX context.
  find_package(OpenGL REQUIRED COMPONENTS GLX)
  find_package(X11 REQUIRED)
  target_link_libraries(model_tests PRIVATE OpenGL::GLX X11::X11)
  target_compile_definitions(model_tests PRIVATE
    TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # The point marker and exclusive-or drawing tests read pixels back from a
  # GLX pixel buffer.
  find_package(OpenGL REQUIRED COMPONENTS GLX)
  find_package(X11 REQUIRED)
  target_link_libraries(model_tests PRIVATE OpenGL::GLX X11::X11)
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
