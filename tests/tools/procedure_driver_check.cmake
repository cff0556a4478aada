# The driver starts the program, reads the worksheet and names the line it
# could not run, with a failing exit status.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${DRIVER} ${DATA} ${LINES} ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors
                OUTPUT_VARIABLE output)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, not 1: ${output}${errors}")
endif()
if(NOT errors MATCHES "line 3: NO-SUCH-PROCEDURE")
  message(FATAL_ERROR "the failed line is not named: ${errors}")
endif()
if(NOT output MATCHES "worksheet: 2 columns, 4 rows")
  message(FATAL_ERROR "the worksheet was not read: ${output}")
endif()
if(NOT IS_DIRECTORY ${OUT})
  message(FATAL_ERROR "no output folder")
endif()
