# Makes one manual page (cmake -P): the scdoc source SOURCE with its @NAME@ settings filled
# in and the release on its title line, turned into roff (PAGE) and a gzipped copy
# (PAGE.gz, without a time stamp, as Debian wants it). EPOCH dates the page.
#   -DSCDOC= -DSOURCE= -DPAGE= -DEPOCH= -DRELEASE= and the settings the pages use
file(READ "${SOURCE}" text)
string(CONFIGURE "${text}" text @ONLY)
# "name(1)" alone on the first line gets the footer and the header of the project's pages.
string(REGEX REPLACE "^([^\n ]+\\([1-9]\\))\n"
       "\\1 \"Mervano Registry ${RELEASE}\" \"Mervano Registry Manual\"\n" text "${text}")
file(WRITE "${PAGE}.scd" "${text}")
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${PAGE}.scd" OUTPUT_FILE "${PAGE}"
                ERROR_VARIABLE problem RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${PAGE}")
  get_filename_component(name "${SOURCE}" NAME)
  message(FATAL_ERROR "man/${name}: ${problem}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/gzip.cmake)
mervano_gzip("${PAGE}" "${PAGE}.gz")
