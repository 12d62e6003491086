# The WebAssembly build's libraries, built by tools/web/build-deps.sh into BRAWLER_WEB_DEPS,
# under the target names the desktop build finds them by.
set(BRAWLER_WEB_DEPS "" CACHE PATH "Folder of the WebAssembly libraries (tools/web/build-deps.sh)")
if(NOT EXISTS "${BRAWLER_WEB_DEPS}/.complete")
    message(FATAL_ERROR "BRAWLER_WEB_DEPS must name the folder tools/web/build-deps.sh printed")
endif()

function(brawler_web_library target)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set(libs)
    foreach(name ${ARGN})
        list(APPEND libs "${BRAWLER_WEB_DEPS}/lib/lib${name}.a")
    endforeach()
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
                                               INTERFACE_INCLUDE_DIRECTORIES "${BRAWLER_WEB_DEPS}/include")
endfunction()

brawler_web_library(SQLite::SQLite3 sqlite3)
brawler_web_library(pugixml::pugixml pugixml)
brawler_web_library(nlohmann_json::nlohmann_json)
brawler_web_library(Freetype::Freetype freetype)
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
                                                       "${BRAWLER_WEB_DEPS}/include/freetype2")
brawler_web_library(PNG::PNG png z)
# The add-ons before SDL itself, which they call.
brawler_web_library(PkgConfig::SDL2 SDL2_image SDL2_ttf SDL2_mixer SDL2 freetype)
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${BRAWLER_WEB_DEPS}/include/SDL2")
# No threads in the page: the C++ library's thread types compile, and the game starts none.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
