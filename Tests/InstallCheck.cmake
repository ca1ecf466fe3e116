# Installs the game into a fresh prefix and runs it from elsewhere: it must find
# its data under share/quarrystead, not in the source tree (a broken installed
# blocks.json has to stop it, naming the installed file).
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE code OUTPUT_QUIET)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${code})")
endif()
set(game "${prefix}/bin/quarrystead")
set(ENV{SDL_AUDIODRIVER} dummy)
# A home of its own: the player's settings and folders are not the test's.
foreach(pair "HOME=home" "XDG_CONFIG_HOME=home/.config" "XDG_DATA_HOME=home/.local/share"
        "XDG_STATE_HOME=home/.local/state" "XDG_PICTURES_DIR=home/Pictures")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 variable)
  list(GET pair 1 folder)
  set(ENV{${variable}} "${prefix}/${folder}")
endforeach()
execute_process(COMMAND "${game}" --headless --frames 2 WORKING_DIRECTORY "${prefix}/.."
                RESULT_VARIABLE code ERROR_VARIABLE log)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the installed game did not start (${code}): ${log}")
endif()
file(WRITE "${prefix}/share/quarrystead/blocks.json" "{")
execute_process(COMMAND "${game}" --headless --frames 2 WORKING_DIRECTORY "${prefix}/.."
                RESULT_VARIABLE code ERROR_VARIABLE log)
if(NOT code EQUAL 3 OR NOT log MATCHES "share/quarrystead/blocks.json: line 1: not valid JSON")
  message(FATAL_ERROR "the installed game did not read its installed data (${code}): ${log}")
endif()
file(REMOVE_RECURSE "${prefix}")
