# The manual page renders with the man macros without a single warning, also
# as man shows it, and names the program's version.
#   cmake -DGROFF=... -DMAN=... -DPAGE=... -DVERSION=... -P manual_page.cmake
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
