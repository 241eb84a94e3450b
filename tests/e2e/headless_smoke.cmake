# Runs the headless game with the autoplay bot on a fresh data folder and fails on any
# warning or error line, or when the first level was not started (reported as Level_1)
# and won by the bot.
file(REMOVE_RECURSE "${DATA}")
execute_process(COMMAND "${BIN}" --headless --autoplay --frames 1500 --data-dir "${DATA}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
if(err MATCHES "\\[(warning|error)\\]")
  message(FATAL_ERROR "warnings or errors:\n${err}")
endif()
foreach(expected "start Game Level_1" "complete Game Level_1" "level end: win"
        "saved index 1, shown as level 2")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "missing '${expected}' in:\n${out}")
  endif()
endforeach()
if(out MATCHES "level end: loss")
  message(FATAL_ERROR "the bot lost a level:\n${out}")
endif()
