# The build's include check (cmake/check_layers.cmake) on a scratch tree of small sources: a tree
# that keeps to the layers passes; each line that crosses them is reported with its file and line
# number, and the lines beside it that keep to the layers are not.
#
#   cmake -DCHECK=<source>/cmake/check_layers.cmake -DSCRATCH=<folder> -P include_check_test.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${SCRATCH}")
set(failures 0)
function(fail text)
  message(NOTICE "${text}")
  math(EXPR n "${failures} + 1")
  set(failures ${n} PARENT_SCOPE)
endfunction()

function(source file text)
  file(WRITE "${SCRATCH}/${file}" "${text}")
endfunction()

function(run_check rc_out output_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${SCRATCH} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${rc_out} ${rc} PARENT_SCOPE)
  set(${output_out} "${out}" PARENT_SCOPE)
endfunction()

# Headers the sources below include.
source(core/track.h "#pragma once\n")
source(vehicle/car_stats.h "#pragma once\n")
source(race/race_timer.h "#pragma once\n")
source(race/screens/tutorial_controller.h "#pragma once\n")
# Lines that keep to the layers: each library in its own folder, the car and the race reading
# each other, a folder's own headers found beside the including file.
source(engine/physics/internal/world_impl.h "#pragma once\n#include <btBulletCollisionCommon.h>\n")
source(platform/http_client.cpp "#include <curl/curl.h>\n#include <libsecret/secret.h>\n")
source(app/desktop/desktop_window.cpp "#include <SDL.h>\n#include <GL/gl.h>\n#include <imgui.h>\n")
source(vehicle/car_movement.cpp "#include \"vehicle/car_stats.h\"\n#include \"race/race_timer.h\"\n")
source(race/race.cpp "#include \"race_timer.h\"\n#include \"vehicle/car_stats.h\"\n#include <vector>\n")
source(race/screens/race_hud.cpp "#include \"tutorial_controller.h\"\n#include \"../race_timer.h\"\n")
source(core/track.cpp "#include \"core/track.h\"\n\n#include <memory>\n")

run_check(rc out)
if(NOT rc EQUAL 0)
  fail("A tree that keeps to the layers fails the check:\n${out}")
endif()

# The crossings, each with the report it must give.
set(reports)
function(crossing file text report)
  source("${file}" "${text}")
  list(APPEND reports "${report}")
  set(reports "${reports}" PARENT_SCOPE)
endfunction()
crossing(core/track.cpp "#include \"core/track.h\"\n\n#include \"race/race_timer.h\"\n"
  "core/track.cpp:3: error: core/ includes race/race_timer.h: race/ is not below core/")
crossing(core/track_ref.h "#pragma once\n#include \"../vehicle/car_stats.h\"\n"
  "core/track_ref.h:2: error: core/ includes vehicle/car_stats.h: vehicle/ is not below core/")
crossing(vehicle/car_audio.cpp "#include \"race/race_timer.h\"\n#include \"race/screens/tutorial_controller.h\"\n"
  "vehicle/car_audio.cpp:2: error: vehicle/ includes race/screens/tutorial_controller.h: race/screens/ is not below vehicle/")
crossing(engine/layers.cpp "#include <string>\n#include <core/track.h>\n"
  "engine/layers.cpp:2: error: engine/ includes core/track.h: core/ is not below engine/")
crossing(race/lap_upload.cpp "// Sends laps.\n#include <vector>\n  #  include <curl/curl.h>\n"
  "race/lap_upload.cpp:3: error: race/ includes <curl/curl.h>: libcurl is for platform/ alone")
crossing(frontend/menu.cpp "#include <GL/gl.h>\n"
  "frontend/menu.cpp:1: error: frontend/ includes <GL/gl.h>: OpenGL is for app/desktop/ alone")
crossing(backend/geometry.cpp "#include \"btBulletCollisionCommon.h\"\n"
  "backend/geometry.cpp:1: error: backend/ includes <btBulletCollisionCommon.h>: Bullet is for engine/physics/ alone")
crossing(engine/ui/window.cpp "#include <SDL.h>\n"
  "engine/ui/window.cpp:1: error: engine/ includes <SDL.h>: SDL is for app/desktop/ alone")

run_check(rc out)
if(rc EQUAL 0)
  fail("A tree with crossings passes the check:\n${out}")
endif()
foreach(report IN LISTS reports)
  string(FIND "${out}" "${report}" at)
  if(at EQUAL -1)
    fail("Missing report: ${report}\nThe check said:\n${out}")
  endif()
endforeach()
string(REGEX MATCHALL "[^\n]*: error: [^\n]*" found "${out}")
list(LENGTH found found_count)
list(LENGTH reports expected_count)
if(NOT found_count EQUAL expected_count)
  fail("${found_count} reports for ${expected_count} crossings:\n${out}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
