# `DESTDIR=STAGE cmake --install BUILD_DIR` installs exactly the program, its
# manual page, and the README with the pictures it shows, and the installed
# program runs.
#   cmake -DBUILD_DIR=... -DSTAGE=... -DSOURCE_DIR=... -DVERSION=... -P install_layout.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}"
                        "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr/local
                RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT installed)
set(expected
    usr/local/bin/quorbinette
    usr/local/share/doc/quorbinette/README.md
    usr/local/share/doc/quorbinette/docs/menu.svg
    usr/local/share/doc/quorbinette/docs/web-page.png
    usr/local/share/man/man1/quorbinette.1)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" "\n  " installed "${installed}")
  string(REPLACE ";" "\n  " expected "${expected}")
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(pair "README.md;share/doc/quorbinette/README.md" "docs/menu.svg;share/doc/quorbinette/docs/menu.svg"
             "docs/web-page.png;share/doc/quorbinette/docs/web-page.png"
             "docs/quorbinette.1;share/man/man1/quorbinette.1")
  list(GET pair 0 source)
  list(GET pair 1 copy)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/${source}" "${STAGE}/usr/local/${copy}"
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${copy} is not ${source}")
  endif()
endforeach()

execute_process(COMMAND "${STAGE}/usr/local/bin/quorbinette" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE answer)
string(REGEX REPLACE "\n.*" "" answer "${answer}")
if(NOT status EQUAL 0 OR NOT answer STREQUAL "quorbinette ${VERSION}")
  message(FATAL_ERROR "the installed program answers --version with status ${status}: ${answer}")
endif()
file(REMOVE_RECURSE "${STAGE}")
