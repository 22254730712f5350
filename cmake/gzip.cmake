# mervano_gzip(input output): the best compression and no time stamp or name inside, so
# that the same text always gives the same bytes (as Debian asks of pages and changelogs).
# Run as a script (cmake -DINPUT= -DOUTPUT= -P gzip.cmake) it compresses one file.
function(mervano_gzip input output)
  execute_process(COMMAND gzip -9 -n -c INPUT_FILE "${input}" OUTPUT_FILE "${output}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${output}")
    message(FATAL_ERROR "gzip failed on ${input}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  mervano_gzip("${INPUT}" "${OUTPUT}")
endif()
