# Every include points down. Run as `cmake -DSRC=<src folder> -P CheckFloors.cmake`
# (the test suite does): each quoted include of a file under src/ must name a
# file on a lower floor, or one of its own part (its top folder; within
# models/, its area) on the same floor. Within models/, the areas' published fields come first
# (models/fields/, one header per area), then the board, the link, the areas that act through it, the
# ones that combine them, and the app's model.
cmake_minimum_required(VERSION 3.25)

# The part a file belongs to: its top folder, or its area within models/.
function(part_of path out)
  string(REGEX MATCH "^models/[^/]+/|^[^/]+/" part "${path}")
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

function(floor_of path out)
  set(floors
    "core/=10"
    # Within the link to the TV, one direction: the word matchers, the plain
    # words built on them, the readers built on both, then the rest.
    "tvlink/CmdResult.h=20" "tvlink/AdbAnswers=20" "tvlink/PlainWords=21" "tvlink/TvReadings=22" "tvlink/=23"
    "features/=30" "quiz/=40" "agent/=40" "update/=40"
    "models/fields/=50" "models/board/=51" "models/link/=52" "models/tv/=53" "models/ai/=53" "models/update/=53"
    "models/agent/=54" "models/links/=54" "models/HelperModel=55"
    "ui/=60" "app/=70")
  foreach(entry IN LISTS floors)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 prefix)
    list(GET pair 1 level)
    string(FIND "${path}" "${prefix}" at)
    if(at EQUAL 0)
      set(${out} ${level} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
set(wrong "")
foreach(file IN LISTS sources)
  floor_of("${file}" from)
  get_filename_component(folder "${file}" DIRECTORY)
  part_of("${file}" fromPart)
  file(STRINGS "${SRC}/${file}" includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" name "${line}")
    if(EXISTS "${SRC}/${folder}/${name}")
      get_filename_component(target "${folder}/${name}" ABSOLUTE BASE_DIR /)
      string(REGEX REPLACE "^/" "" target "${target}")
    elseif(EXISTS "${SRC}/${name}")
      set(target "${name}")
    else()
      continue() # generated or outside the sources
    endif()
    floor_of("${target}" to)
    part_of("${target}" toPart)
    if(to GREATER from OR (to EQUAL from AND NOT toPart STREQUAL fromPart))
      string(APPEND wrong "  ${file} -> ${target}\n")
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "includes that do not point down:\n${wrong}")
endif()
message(STATUS "every include points down")
