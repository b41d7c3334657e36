# The include check: every #include "dir/file.h" in a library's sources
# names a header of that library or of a library it links (directly or
# through another), as the graph written by kestrova_write_library_graph
# says. An upward include, or one across, fails here instead of passing
# silently because the program happens to link everything.
#
#   cmake -DSOURCE_DIR=<src> -DGRAPH=<library_graph.cmake> -P check_includes.cmake

cmake_minimum_required(VERSION 3.25)

include(${GRAPH})

foreach(_lib ${KESTROVA_LIBRARIES})
  foreach(_dir ${KESTROVA_DIRS_${_lib}})
    set(_owner_${_dir} ${_lib})
  endforeach()
endforeach()

# The libraries `lib` links, through every step.
function(linked_libraries lib out)
  set(_result)
  set(_todo ${KESTROVA_DEPS_${lib}})
  while(_todo)
    list(POP_FRONT _todo _dep)
    if(NOT _dep IN_LIST _result)
      list(APPEND _result ${_dep})
      list(APPEND _todo ${KESTROVA_DEPS_${_dep}})
    endif()
  endwhile()
  set(${out} ${_result} PARENT_SCOPE)
endfunction()

set(_failures)
set(_checked 0)
foreach(_lib ${KESTROVA_LIBRARIES})
  linked_libraries(${_lib} _linked)
  foreach(_dir ${KESTROVA_DIRS_${_lib}})
    file(GLOB _files ${SOURCE_DIR}/${_dir}/*.cpp ${SOURCE_DIR}/${_dir}/*.h ${SOURCE_DIR}/${_dir}/*.inc)
    foreach(_file ${_files})
      math(EXPR _checked "${_checked} + 1")
      file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(_line ${_lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" _header "${_line}")
        get_filename_component(_folder "${_header}" DIRECTORY)
        if(_folder STREQUAL "" OR NOT DEFINED _owner_${_folder})
          continue()
        endif()
        set(_owner ${_owner_${_folder}})
        if(NOT _owner STREQUAL _lib AND NOT _owner IN_LIST _linked)
          file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
          list(APPEND _failures "src/${_rel} (${_lib}) includes \"${_header}\" of ${_owner}, which ${_lib} does not link")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(_checked EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
if(_failures)
  list(JOIN _failures "\n  " _text)
  message(FATAL_ERROR "Includes that the link graph does not allow:\n  ${_text}")
endif()
message(STATUS "${_checked} files include only what their libraries link")
