# kestrova_library(<name> DIR <dir> | DIRS <dirs...> [DEPS <targets...>])
# Every .cpp/.h/.qrc directly in the folders (not in their sub-folders)
# becomes part of the static library <name>.
function(kestrova_library name)
  cmake_parse_arguments(ARG "" "DIR" "DIRS;DEPS" ${ARGN})
  set(_src)
  foreach(_dir ${ARG_DIR} ${ARG_DIRS})
    file(GLOB _found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/*.qrc)
    list(APPEND _src ${_found})
  endforeach()
  if(NOT _src)
    # A folder whose code has not been written yet still gives a library.
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_empty} "// no sources yet\n")
    set(_src ${_empty})
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})

  # The graph for the include check: the library's folders and the
  # libraries of ours it links.
  set(_ours)
  foreach(_dep ${ARG_DEPS})
    if(_dep MATCHES "^kestrova_")
      list(APPEND _ours ${_dep})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY KESTROVA_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY KESTROVA_DIRS_${name} ${ARG_DIR} ${ARG_DIRS})
  set_property(GLOBAL PROPERTY KESTROVA_DEPS_${name} ${_ours})
endfunction()

# kestrova_write_library_graph(<file>)
# Writes the libraries made so far, with their folders and the libraries of
# ours each links, as a script that cmake/check_includes.cmake reads.
function(kestrova_write_library_graph file)
  get_property(_libs GLOBAL PROPERTY KESTROVA_LIBRARIES)
  set(_text "set(KESTROVA_LIBRARIES \"${_libs}\")\n")
  foreach(_lib ${_libs})
    get_property(_dirs GLOBAL PROPERTY KESTROVA_DIRS_${_lib})
    get_property(_deps GLOBAL PROPERTY KESTROVA_DEPS_${_lib})
    string(APPEND _text "set(KESTROVA_DIRS_${_lib} \"${_dirs}\")\n")
    string(APPEND _text "set(KESTROVA_DEPS_${_lib} \"${_deps}\")\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${_text}")
endfunction()

# kestrova_test(<name> DIR <dir> [GUI] [DEPS <targets...>] [LABELS <labels...>]
#               [SHARDS <n>] [COST <seconds>])
# One test program per folder of tests/; every TEST() becomes its own CTest
# test (so ctest runs them in parallel), carrying the LABELS given. GUI tests
# get a QApplication (offscreen), the others a QCoreApplication. With SHARDS
# the program runs as <n> CTest tests <name>_shard_<i> instead, each one
# process taking every n-th test (gtest's sharding), so a program whose
# tests share costly set-up pays it once per shard. COST, about the seconds
# one of its tests (or shards) takes, starts them before the short ones in a
# parallel run on a fresh build (ctest has no times of its own yet), so that
# the long ones do not run alone at the end.
function(kestrova_test name)
  cmake_parse_arguments(ARG "GUI" "DIR;SHARDS;COST" "DEPS;LABELS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.h)
  add_executable(${name} ${_src})
  # The check's decoder, beside the test program (tests/CMakeLists.txt).
  add_dependencies(${name} kestrova_decode_beside_tests)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE kestrova_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE kestrova_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest)
  if(ARG_GUI)
    kestrova_reuse_pch(${name} kestrova_pch_test_gui)
  else()
    kestrova_reuse_pch(${name} kestrova_pch_test_core)
  endif()
  # Every wait inside a test has a bound of its own, stretched on a busy
  # machine; CTest's time-out only ends a test that hangs past them all, so
  # it leaves room for the slowest test on a loaded machine.
  set(_properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 1800)
  if(ARG_LABELS)
    list(APPEND _properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_COST)
    list(APPEND _properties COST ${ARG_COST})
  endif()
  # The test folder in the source tree, where the tests find their data
  # files (__FILE__ may be a relative path under a compiler cache).
  target_compile_definitions(${name} PRIVATE KESTROVA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}")
  if(ARG_SHARDS)
    math(EXPR _last "${ARG_SHARDS} - 1")
    foreach(_shard RANGE ${_last})
      add_test(NAME ${name}_shard_${_shard} COMMAND ${name})
      set_tests_properties(${name}_shard_${_shard} PROPERTIES ${_properties})
      set_property(TEST ${name}_shard_${_shard} APPEND PROPERTY ENVIRONMENT
                   "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${_shard}")
    endforeach()
    return()
  endif()
  # A parameterised case is named by its own name (Values/Suite.Test/Name),
  # without the parameter's printed value after it, which CTest would pad
  # every line of its log to.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    NO_PRETTY_VALUES
    PROPERTIES ${_properties})
endfunction()

# Precompiled headers: the outside headers most of the tree includes (the
# standard library's, Qt's, GoogleTest's) are parsed once into a header of
# a small host library, which every library, test program and benchmark of
# one kind then reads instead of parsing them again for each file. A
# compiler cache already keeps what the parse would give, and it takes no
# file that reads a precompiled header unless told to, so a build with a
# compiler launcher leaves them off by default. scripts/check_tidy reads a
# copy of compile_commands.json without them: clang-tidy cannot read GCC's.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(_pch_default OFF)
else()
  set(_pch_default ON)
endif()
option(KESTROVA_PCH "Precompile the outside headers the tree includes most" ${_pch_default})

set(KESTROVA_PCH_CORE_HEADERS
  <algorithm> <array> <cmath> <functional> <map> <memory> <optional> <set> <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QList> <QObject> <QPointer> <QProcess> <QRegularExpression> <QSet> <QStandardPaths> <QString>
  <QStringList> <QTimer> <QUrl> <QVariant>)
set(KESTROVA_PCH_WIDGETS_HEADERS ${KESTROVA_PCH_CORE_HEADERS}
  <QApplication> <QDialog> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent> <QPainter>
  <QPushButton> <QWidget>)
set(KESTROVA_PCH_TEST_HEADERS <gtest/gtest.h> <QElapsedTimer> <QTemporaryDir>)

# kestrova_pch_host(<name> HEADERS <headers...> DEPS <targets...>)
# A library of no code of its own whose precompiled header others reuse
# (kestrova_reuse_pch). It links the least of what its users link, so that
# every macro its header was made with is defined alike where it is read.
function(kestrova_pch_host name)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
  set(_source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(WRITE ${_source} "// the host of a precompiled header\n")
  add_library(${name} STATIC ${_source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

if(KESTROVA_PCH)
  kestrova_pch_host(kestrova_pch_core HEADERS ${KESTROVA_PCH_CORE_HEADERS} DEPS Qt6::Core Qt6::Gui)
  kestrova_pch_host(kestrova_pch_widgets HEADERS ${KESTROVA_PCH_WIDGETS_HEADERS}
                    DEPS Qt6::Core Qt6::Gui Qt6::Widgets)
endif()

# kestrova_reuse_pch(<target> <host>)
# The target's C++ files read the host's precompiled header (nothing without
# KESTROVA_PCH).
function(kestrova_reuse_pch target host)
  if(KESTROVA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${host})
  endif()
endfunction()

# Whether <lib>, one of kestrova_library's, links Qt's widgets, itself or
# through a library of ours (all of them must have been made).
function(kestrova_links_widgets lib out)
  get_target_property(_links ${lib} LINK_LIBRARIES)
  if(Qt6::Widgets IN_LIST _links)
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  get_property(_deps GLOBAL PROPERTY KESTROVA_DEPS_${lib})
  foreach(_dep ${_deps})
    kestrova_links_widgets(${_dep} _widgets)
    if(_widgets)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# kestrova_libraries_reuse_pch()
# Every library made by kestrova_library reads the precompiled header of
# its kind: the widgets' one if it links them, else the core one.
function(kestrova_libraries_reuse_pch)
  if(NOT KESTROVA_PCH)
    return()
  endif()
  get_property(_libs GLOBAL PROPERTY KESTROVA_LIBRARIES)
  foreach(_lib ${_libs})
    kestrova_links_widgets(${_lib} _widgets)
    if(_widgets)
      kestrova_reuse_pch(${_lib} kestrova_pch_widgets)
    else()
      kestrova_reuse_pch(${_lib} kestrova_pch_core)
    endif()
  endforeach()
endfunction()
