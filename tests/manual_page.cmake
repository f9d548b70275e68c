# The manual page renders with the man macros without a single warning, also
# as man shows it, names the program's version and, as --help does, the
# address to report bugs to.
#   cmake -DGROFF=... -DMAN=... -DPAGE=... -DVERSION=... -DBUG_ADDRESS=... -P manual_page.cmake
execute_process(COMMAND "${GROFF}" -man -ww -Tutf8 -z "${PAGE}"
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww (status ${status}):\n${warnings}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env MANWIDTH=80 "${MAN}" --warnings -l "${PAGE}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man --warnings (status ${status}):\n${warnings}")
endif()
file(STRINGS "${PAGE}" heading REGEX "^\\.TH ")
if(NOT heading MATCHES "\"quorbinette ${VERSION}\"")
  message(FATAL_ERROR "the page's heading does not name quorbinette ${VERSION}: ${heading}")
endif()
file(READ "${PAGE}" page)
string(FIND "${page}" ".SH REPORTING BUGS\nReport bugs to ${BUG_ADDRESS}." reporting)
if(reporting EQUAL -1)
  message(FATAL_ERROR "the page's REPORTING BUGS does not name ${BUG_ADDRESS}")
endif()
