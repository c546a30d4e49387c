# A game source, compiled with the include path, definitions and language standard of the game's
# own sources (kolvex_game), cannot find the headers of the libraries the layers below keep to
# themselves: Bullet (the engine's), libsecret (the platform layer's), SDL and Dear ImGui (the
# desktop backend's). A source that includes the game's own headers compiles the same way.
#
#   cmake -DFLAGS=<build>/layers/game_flags.cmake -DSCRATCH=<folder> -P game_include_path_test.cmake

cmake_minimum_required(VERSION 3.25)
include("${FLAGS}")

set(args -std=c++${STANDARD} -fsyntax-only)
foreach(dir IN LISTS INCLUDES)
  list(APPEND args "-I${dir}")
endforeach()
foreach(definition IN LISTS DEFINITIONS)
  list(APPEND args "-D${definition}")
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(failures 0)

# Compiles `source` as a game file; `expected` is "compiles" or the compiler's error it must give.
function(probe name expected source)
  set(file "${SCRATCH}/${name}.cpp")
  file(WRITE "${file}" "${source}")
  execute_process(COMMAND ${COMPILER} ${args} "${file}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(failed FALSE)
  if(expected STREQUAL "compiles")
    if(NOT rc EQUAL 0)
      message(NOTICE "${name}: does not compile as a game source:\n${out}")
      set(failed TRUE)
    endif()
  elseif(rc EQUAL 0)
    message(NOTICE "${name}: compiles as a game source; expected \"${expected}\"")
    set(failed TRUE)
  elseif(NOT out MATCHES "${expected}")
    message(NOTICE "${name}: fails, but not with \"${expected}\":\n${out}")
    set(failed TRUE)
  endif()
  if(failed)
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

probe(includes_bullet "btBulletCollisionCommon\\.h: No such file or directory" [[
#include <btBulletCollisionCommon.h>

int Objects(const btCollisionWorld& world) { return world.getNumCollisionObjects(); }
]])
probe(includes_libsecret "libsecret/secret\\.h: No such file or directory" [[
#include <libsecret/secret.h>
]])
probe(includes_sdl "SDL\\.h: No such file or directory" [[
#include <SDL.h>

int Ticks() { return static_cast<int>(SDL_GetTicks()); }
]])
probe(includes_imgui "imgui\\.h: No such file or directory" [[
#include <imgui.h>
]])
probe(includes_the_games_headers "compiles" [[
#include "engine/physics/physics.h"
#include "kolvex.pb.h"
#include "race/race_timer.h"

float Clock(const kolvex::RaceTimer& timer) { return timer.currentTime; }
]])

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed")
endif()
