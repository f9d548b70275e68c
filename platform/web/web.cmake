# The build for WebAssembly with Debian's emscripten (preset web), included
# by CMakeLists.txt before its targets.
set(QUORB_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

# Every object and every executable of the build:
# - exceptions, which emscripten leaves off unless asked (the input
#   statement's claimed errors are thrown);
# - std::bit_cast, which emscripten's libc++ 13 lacks (bit_cast.h);
# - the end of main, or exit(), ends node's process with its status;
# - the WebAssembly inside the .js file, since neither node nor a page opened
#   from file:// can fetch a .wasm file beside it;
# - memory that grows, for the tests;
# - the backend's JavaScript half.
add_compile_options(-fexceptions "SHELL:-include ${QUORB_WEB_DIR}/bit_cast.h")
add_link_options(-fexceptions -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
                 "SHELL:--js-library ${QUORB_WEB_DIR}/web_library.js")

# QuorbWebProgram(TARGET): the program as a page and node run it.  The
# factory Quorbinette(options) makes one run of it (a page makes a new one to
# start again); node runs it at once.  Its waits for keys and time are awaits
# of the page's event loop (Asyncify).  It is linked without its debug
# information, which with this emscripten would keep the function names in
# the file and its JavaScript unminified: a third of its size.
function(QuorbWebProgram target)
  target_link_options(${target} PRIVATE
    -g0
    -sMODULARIZE=1 -sEXPORT_NAME=Quorbinette -sENVIRONMENT=web,node
    -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['quorb_web_wait_input','quorb_web_sleep']"
    "SHELL:--extern-post-js ${QUORB_WEB_DIR}/node_main.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QUORB_WEB_DIR}/web_library.js
                                                             ${QUORB_WEB_DIR}/node_main.js)
endfunction()
