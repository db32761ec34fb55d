# Helpers shared by every library folder.
#
# project_module(NAME [DEPENDS lib...] [TEST_DEPENDS lib...] [SUBDIRS dir...] [GUI] [GL])
#   Builds a static library from the folder's *.cpp files (headers beside them,
#   included as "<folder>/Name.h" from the source root or "Name.h" locally) and
#   one GoogleTest executable NAME_tests from tests/*.cpp, whose cases CTest
#   discovers. GUI tests run on Qt's offscreen platform; GL tests need the
#   X display that the test script provides with Xvfb.
#   SUBDIRS dir...: the library also takes the *.cpp files of these
#   sub-folders (headers beside them, included as "<folder>/<dir>/Name.h").
# Qt's moc step of a target runs again only when its timestamp is older
# than its inputs, and a source file added to a folder is not one of them:
# an incremental build would link a new Q_OBJECT class without its
# meta-object code. Every configure, which a new file brings about through
# the folders' CONFIGURE_DEPENDS globs, drops the timestamp.
function(forget_moc_timestamp target)
  file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
endfunction()

function(project_module name)
  cmake_parse_arguments(PM "GUI;GL" "" "DEPENDS;TEST_DEPENDS;SUBDIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS PM_SUBDIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
    forget_moc_timestamp(${name})
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope}
    ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} ${scope} project_version ${PM_DEPENDS})

  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources)
    add_executable(${name}_tests ${test_sources})
    forget_moc_timestamp(${name}_tests)
    target_link_libraries(${name}_tests PRIVATE ${name} ${PM_TEST_DEPENDS}
      GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    # An empty ENVIRONMENT value would drop out of the property list and
    # take the label with it, so it is only passed when there is one.
    set(properties LABELS "${name}")
    if(PM_GUI)
      list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    gtest_discover_tests(${name}_tests
      DISCOVERY_TIMEOUT 120
      PROPERTIES ${properties})
  endif()
endfunction()
