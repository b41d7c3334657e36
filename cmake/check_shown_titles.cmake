# The title check: a window's title is set only through setShownTitle
# (src/app/shown_title.h), which shows a file's name in it as the batch row
# does. A title set anywhere else with Qt's own setWindowTitle fails here,
# naming the file and line.
#
#   cmake -DSOURCE_DIR=<src> -P check_shown_titles.cmake

cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE _sources ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(_found)
foreach(_file ${_sources})
  if(_file MATCHES "/app/shown_title\\.cpp$")
    continue()
  endif()
  file(STRINGS ${_file} _lines REGEX "setWindowTitle\\(")
  foreach(_line ${_lines})
    string(STRIP "${_line}" _line)
    file(RELATIVE_PATH _name ${SOURCE_DIR} ${_file})
    list(APPEND _found "${_name}: ${_line}")
  endforeach()
endforeach()
if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "A title set without setShownTitle (app/shown_title.h):\n  ${_text}")
endif()
