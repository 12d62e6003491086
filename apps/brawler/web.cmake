# The WebAssembly builds of the game: the page (brawler.html beside brawler.js, .wasm and
# .data) and the headless game under node, which plays the golden replays.
set(BRAWLER_WEB_RES "" CACHE PATH "Desktop build folder whose res folder the page packs")
if(NOT EXISTS "${BRAWLER_WEB_RES}/res/.generated")
    message(FATAL_ERROR "BRAWLER_WEB_RES must name a desktop build folder with a generated res folder")
endif()

set_target_properties(brawler PROPERTIES SUFFIX ".js")
target_link_options(brawler PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -lidbfs.js -sEXPORTED_RUNTIME_METHODS=ccall
    # SDL's Web Audio driver calls these; the toolchain adds them only for its own SDL port.
    # (in a file: a '$' does not survive the build tool's shell)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/tools/web/library_funcs.json
    "SHELL:--preload-file ${BRAWLER_WEB_RES}/res@/res" "SHELL:--exclude-file ${BRAWLER_WEB_RES}/res/.generated")
set_property(TARGET brawler APPEND PROPERTY LINK_DEPENDS ${BRAWLER_WEB_RES}/res/.generated)
configure_file(${PROJECT_SOURCE_DIR}/tools/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)

add_executable(brawler_node ${APP_SOURCES})
target_link_libraries(brawler_node PRIVATE game engine_headless engine strict_warnings)
set_target_properties(brawler_node PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX ".js")
target_link_options(brawler_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
