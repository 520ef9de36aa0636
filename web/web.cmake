# The browser build, configured through emcmake: only the game, over the web backend, compiled
# to WebAssembly. The asset compiler must run on this machine, so the game's data and the
# generated font come from a native build folder (TW_NATIVE_BUILD) made first.
set(TW_NATIVE_BUILD "" CACHE PATH "native build folder holding game/ and generated/")
set(TW_WEB_OUT "${CMAKE_BINARY_DIR}/site" CACHE PATH "folder for the page and its files")
if(NOT EXISTS "${TW_NATIVE_BUILD}/game/gfx" OR NOT EXISTS "${TW_NATIVE_BUILD}/generated/font_glyphs.cpp")
  message(FATAL_ERROR "TW_NATIVE_BUILD must name a native build folder with the game's data (make build)")
endif()
set(NATIVE_GAME ${TW_NATIVE_BUILD}/game)

# The same sources as the desktop game: every area, model and interface file by its folder, the
# shared platform code, and the web backend in place of the window.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/src/model/*.cpp ${CMAKE_SOURCE_DIR}/src/ui/*.cpp
  ${CMAKE_SOURCE_DIR}/src/town/*.cpp ${CMAKE_SOURCE_DIR}/src/excursions/*.cpp ${CMAKE_SOURCE_DIR}/src/mountain/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX "(_backend|window_script)\\.cpp$")
add_executable(tumblewick
  ${WEB_SOURCES} src/platform/web_backend.cpp
  src/shell/game.cpp src/shell/areas.cpp src/shell/save_file.cpp src/shell/settings.cpp src/shell/help.cpp
  src/shell/options.cpp src/shell/main.cpp
  src/shell/key_names.cpp src/shell/run_timer.cpp src/shell/session_record.cpp
  ${TW_NATIVE_BUILD}/generated/font_glyphs.cpp
  web/probe.cpp)
target_include_directories(tumblewick PRIVATE src)
# WebAssembly's 128-bit vectors, which every current browser runs: the keyed tile copy, the grey
# and the picture's colour order become vector loops.
target_compile_options(tumblewick PRIVATE -msimd128)
set_target_properties(tumblewick PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TW_WEB_OUT})

# The game's folder as the virtual file system's root: gfx/, maps/ and wav/, loaded before the
# game starts. Relinked when any of them changes.
file(GLOB_RECURSE WEB_DATA CONFIGURE_DEPENDS ${NATIVE_GAME}/gfx/* ${NATIVE_GAME}/maps/* ${NATIVE_GAME}/wav/*)
set(WEB_JS ${CMAKE_SOURCE_DIR}/web/platform.js)
target_link_options(tumblewick PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1
  "SHELL:--pre-js ${WEB_JS}"
  "SHELL:--preload-file ${NATIVE_GAME}/gfx@/gfx"
  "SHELL:--preload-file ${NATIVE_GAME}/maps@/maps"
  "SHELL:--preload-file ${NATIVE_GAME}/wav@/wav")
set_property(TARGET tumblewick APPEND PROPERTY LINK_DEPENDS ${WEB_JS} ${WEB_DATA})

# The page of our own beside the compiled files.
add_custom_command(OUTPUT ${TW_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${TW_WEB_OUT}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html VERBATIM)
add_custom_target(web_page ALL DEPENDS ${TW_WEB_OUT}/index.html)
