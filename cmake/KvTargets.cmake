# Small functions that keep the folder CMake files short: a folder's sources
# are found by globbing, so adding a class means adding its two files.

# kv_library(NAME DIR <folder> [EXCLUDE <regex>] [LINK <targets...>])
# Builds a static library from every .cpp below <folder>, leaving out the
# widgets/ subfolder (which has a library of its own) and anything matching EXCLUDE.
function(kv_library name)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  # Only the folder's own widgets/ subfolder is left out, whatever the path
  # above the source tree is called.
  set(kept)
  foreach(f ${sources})
    file(RELATIVE_PATH rel ${ARG_DIR} ${f})
    if(NOT rel MATCHES "^widgets/")
      list(APPEND kept ${f})
    endif()
  endforeach()
  set(sources ${kept})
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  # The core libraries are tested headless and shared by programs without
  # windows: a widget library among their links is a mistake in the layering.
  foreach(lib ${ARG_LINK})
    if(lib MATCHES "_widgets$" OR lib STREQUAL "Qt6::Widgets")
      message(FATAL_ERROR "${name} has no widgets and may not link ${lib}")
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  kv_library_headers(${name} FALSE)
endfunction()

# kv_widget_library(NAME DIR <folder> [LINK <targets...>])
# Builds the widget half of a folder from <folder>/widgets.
function(kv_widget_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/widgets/*.cpp ${ARG_DIR}/widgets/*.h)
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} Qt6::Widgets)
  kv_library_headers(${name} TRUE)
endfunction()

# kv_tests(FOLDER <name> [GUI] LINK <targets...>)
# One test program per source folder, from tests/<name>/*.cpp (and, with GUI,
# tests/<name>/widgets/*.cpp with a QApplication on the offscreen platform).
function(kv_tests)
  cmake_parse_arguments(ARG "GUI" "FOLDER" "LINK" ${ARGN})
  if(ARG_GUI)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/widgets/*.cpp)
    set(exe test_${ARG_FOLDER}_widgets)
    set(main kv_testmain_gui)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER}/*.cpp)
    set(exe test_${ARG_FOLDER})
    set(main kv_testmain_core)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE ${ARG_LINK} ${main} GTest::gtest GTest::gmock)
  # A unity build compiles each test file as included into a generated one,
  # and GCC then holds it to its rule for headers: no class outside an
  # anonymous namespace (TEST_F makes one for every test) may derive from a
  # type inside one (the test files' fixtures). The per-file build keeps the
  # warning for the test programs' headers.
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
  endif()
  add_dependencies(${exe} kv_resources)
  kv_test_headers(${exe} ${ARG_GUI})
  kv_test_suites(${exe})
endfunction()

# kv_test_suites(TARGET)
# One CTest test per test suite, listed when CTest starts. A build then runs
# no test program, and a run starts one process per suite rather than per
# test: a sanitizer build pays about a second for every start.
function(kv_test_suites exe)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(KV_SUITE_PROGRAM [==[$<TARGET_FILE:${exe}>]==])
set(KV_SUITE_LISTING [==[${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake]==])
set(KV_SUITE_FOLDER [==[${CMAKE_CURRENT_BINARY_DIR}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/KvTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# kv_test_headers(TARGET GUI)
# The headers nearly every test file parses (the test framework and the
# toolkit's most used classes), compiled once for all test programs of a kind:
# the first program of each kind builds them, the others reuse its build. Test
# files are more than half of the compile time, much of it in these headers.
function(kv_test_headers target gui)
  if(gui)
    set(kind GUI)
  else()
    set(kind CORE)
  endif()
  get_property(owner GLOBAL PROPERTY KV_TEST_HEADERS_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  set(headers <gtest/gtest.h> <gmock/gmock.h> <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo>
              <QImage> <QObject> <QString> <QStringList> <QThread> <QElapsedTimer> <functional> <memory>
              <string> <vector>)
  if(gui)
    list(APPEND headers <QApplication> <QWidget> <QLabel> <QLineEdit> <QPushButton> <QAction> <QTimer>
         <QKeyEvent> <QMouseEvent> <QTreeWidget> <QPainter> <QToolButton> <QComboBox> <QMenu> <QCheckBox>
         <QDialog> <QMainWindow>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY KV_TEST_HEADERS_${kind} ${target})
endfunction()

# kv_library_headers(TARGET WIDGETS)
# The toolkit and standard headers most of a library's files parse, compiled
# once per library. (clang-tidy reads the sources without them: see
# scripts/check-style.sh.)
function(kv_library_headers target widgets)
  set(headers <QByteArray> <QDir> <QFile> <QFileInfo> <QImage> <QList> <QObject> <QString> <QStringList>
              <algorithm> <functional> <memory> <optional> <vector>)
  if(widgets)
    list(APPEND headers <QApplication> <QWidget> <QLabel> <QPainter> <QPointer> <QVBoxLayout> <QHBoxLayout>
         <QPushButton> <QKeyEvent> <QMouseEvent> <QTimer> <QToolButton> <QLineEdit> <QMenu> <QCheckBox>
         <QTreeWidget> <QDialog>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
