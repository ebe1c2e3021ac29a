# The module's folders include one another in one direction only, from the
# top down: each file may include its own folder and the folders before it
# in LAYERS, never one after it (binding/ is the bottom that every folder
# uses, entry/ the top that none includes).  Run as
#   cmake -DSOURCE_DIR=<source tree> -P module_layers.cmake
cmake_minimum_required(VERSION 3.20)
set(LAYERS binding numeric runlength routine entry)

set(faults "")
list(LENGTH LAYERS layer_count)
math(EXPR last "${layer_count} - 1")
foreach(index RANGE ${last})
  list(GET LAYERS ${index} folder)
  list(SUBLIST LAYERS 0 ${index} below)
  list(APPEND below ${folder})
  file(GLOB files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  if(NOT files)
    string(APPEND faults "\n  ${folder}/ has no sources")
  endif()
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
      if(included IN_LIST LAYERS AND NOT included IN_LIST below)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        string(APPEND faults "\n  ${name}: ${line} (${included}/ comes after ${folder}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes against the module's layers:${faults}")
endif()
message(STATUS "the module's includes follow its layers: ${LAYERS}")
