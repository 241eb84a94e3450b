# Runs the headless game on a fresh data folder and fails on any warning or error line,
# or when the spine did not show: the first level reported as Level_1.
file(REMOVE_RECURSE "${DATA}")
execute_process(COMMAND "${BIN}" --headless --frames 120 --data-dir "${DATA}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\n${out}\n${err}")
endif()
if(err MATCHES "\\[(warning|error)\\]")
  message(FATAL_ERROR "warnings or errors:\n${err}")
endif()
foreach(expected "start Game Level_1")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "missing '${expected}' in:\n${out}")
  endif()
endforeach()
