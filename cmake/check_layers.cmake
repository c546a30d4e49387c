# The build's include check: every #include line of the sources in the layers' folders is held
# against the table in cmake/layers.cmake. It fails, naming file and line, when a file includes
# a header of a folder above its own, or a library header that belongs to another folder.
#
#   cmake -DROOT=<source folder> -P cmake/check_layers.cmake
#
# A quoted include is found as the compiler finds it: beside the including file first, then from
# the source folder (so "../race/x.h" counts as race/x.h). Tests and benchmarks are not checked:
# they reach into every layer.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: pass -DROOT=<source folder>")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/layers.cmake")

# The layer folder a path (relative to ROOT) belongs to; empty for none.
function(folder_of path out)
  set(best "")
  set(best_length 0)
  foreach(folder IN LISTS KOLVEX_LAYER_FOLDERS)
    string(LENGTH "${folder}" length)
    if(length GREATER best_length)
      string(FIND "${path}/" "${folder}/" at)
      if(at EQUAL 0)
        set(best "${folder}")
        set(best_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(failures 0)
# Reports an include line of `file` with its line number and why it may not stand there.
function(report file text why)
  file(READ "${ROOT}/${file}" content)
  string(FIND "${content}" "${text}" at)
  set(line 1)
  if(at GREATER 0)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks count)
    math(EXPR line "${count} + 1")
  endif()
  message(NOTICE "${file}:${line}: error: ${why}")
  math(EXPR n "${failures} + 1")
  set(failures ${n} PARENT_SCOPE)
endfunction()

set(globs)
foreach(folder IN LISTS KOLVEX_LAYER_FOLDERS)
  list(APPEND globs "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${globs})
list(REMOVE_DUPLICATES sources)

foreach(file IN LISTS sources)
  folder_of("${file}" from)
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(text IN LISTS lines)
    if(NOT text MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(included "${CMAKE_MATCH_2}")

    # A header of the project: its folder must be one this file may include.
    set(target "")
    if(quote STREQUAL "\"" AND EXISTS "${ROOT}/${dir}/${included}")
      cmake_path(SET target NORMALIZE "${dir}/${included}")
    elseif(EXISTS "${ROOT}/${included}")
      cmake_path(SET target NORMALIZE "${included}")
    endif()
    if(target)
      folder_of("${target}" to)
      if(to AND NOT to IN_LIST KOLVEX_LAYER_${from})
        report("${file}" "${text}" "${from}/ includes ${target}: ${to}/ is not below ${from}/")
      endif()
      continue()
    endif()

    # A library header: this file must be in one of the library's folders.
    foreach(library IN LISTS KOLVEX_LIBRARIES)
      if(included MATCHES "${KOLVEX_LIBRARY_${library}_path}")
        set(home_found FALSE)
        foreach(home IN LISTS KOLVEX_LIBRARY_${library}_home)
          string(FIND "${file}/" "${home}/" at)
          if(at EQUAL 0)
            set(home_found TRUE)
          endif()
        endforeach()
        if(NOT home_found)
          list(JOIN KOLVEX_LIBRARY_${library}_home "/, " homes)
          report("${file}" "${text}"
            "${from}/ includes <${included}>: ${KOLVEX_LIBRARY_${library}_name} is for ${homes}/ alone")
        endif()
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR
    "${failures} include line(s) cross the layers (cmake/layers.cmake, docs/architecture.md \"Layers\")")
endif()
