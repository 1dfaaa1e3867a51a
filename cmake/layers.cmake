# The layers of the source tree, lowest first: each folder may include headers of its own and
# of the folders listed for it, and of no other (in particular none above it). Checked at every
# build where a source changes, so that a wrong include fails the build, not a review.
set(KORVA_LAYERS
  "common:common"
  "platform:common platform"
  "words:common platform words"
  "formatter:common platform words formatter"
  "style:common platform words formatter style"
  "diff:common diff"
  "frontend:common platform words formatter style diff frontend"
  "server:common platform words formatter style diff server"
  "program:common platform words formatter style diff frontend server"
  "web:common platform words formatter style diff")

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(SET CMP0057 NEW)  # IN_LIST
  # The check itself, run as `cmake -DROOT=... -DSTAMP=... -P layers.cmake`.
  set(failures "")
  foreach(entry ${KORVA_LAYERS})
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 allowed)
    string(REPLACE " " ";" allowed "${allowed}")
    file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(file ${files})
      file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
      foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" used "${line}")
        if(NOT used IN_LIST allowed)
          file(RELATIVE_PATH shown "${ROOT}" "${file}")
          string(APPEND failures "  ${shown}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(failures)
    message(FATAL_ERROR "includes across the layers (see cmake/layers.cmake):\n${failures}")
  endif()
  file(WRITE "${STAMP}" "")
  return()
endif()

set(korva_layer_sources "")
foreach(entry ${KORVA_LAYERS})
  string(REGEX REPLACE ":.*" "" folder "${entry}")
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND korva_layer_sources ${found})
endforeach()
set(KORVA_LAYER_STAMP ${CMAKE_BINARY_DIR}/layers.checked)
add_custom_command(OUTPUT ${KORVA_LAYER_STAMP}
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${KORVA_LAYER_STAMP}
    -P ${CMAKE_SOURCE_DIR}/cmake/layers.cmake
  DEPENDS ${korva_layer_sources} ${CMAKE_SOURCE_DIR}/cmake/layers.cmake
  COMMENT "Checking that no folder includes one above it" VERBATIM)
add_custom_target(korva_layers ALL DEPENDS ${KORVA_LAYER_STAMP})
add_dependencies(korva korva_layers)
