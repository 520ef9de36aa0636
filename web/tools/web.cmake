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
# shared platform code, and the web backend in place of the window, compiled once for the two
# programs below.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/src/model/*.cpp ${CMAKE_SOURCE_DIR}/src/ui/*.cpp
  ${CMAKE_SOURCE_DIR}/src/town/*.cpp ${CMAKE_SOURCE_DIR}/src/excursions/*.cpp ${CMAKE_SOURCE_DIR}/src/mountain/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX "(_backend|window_script)\\.cpp$")
add_library(tw_web_game OBJECT
  ${WEB_SOURCES}
  ${TW_SHELL_SOURCES} ${TW_RECORDS_SOURCES}
  ${TW_NATIVE_BUILD}/generated/font_glyphs.cpp)
# nlohmann-json is headers only, Debian's in /usr/include, which Emscripten's own headers must not
# meet: a folder of the build's own holds only a link to it.
find_path(NLOHMANN_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/json-include)
file(CREATE_LINK ${NLOHMANN_JSON_HEADERS}/nlohmann ${CMAKE_BINARY_DIR}/json-include/nlohmann SYMBOLIC)
target_include_directories(tw_web_game SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/json-include)
target_compile_definitions(tw_web_game PRIVATE JSON_NOEXCEPTION)
# The page's two programs: the game, and the watch (index.html?watch=), the replay runner over
# the web backend as window_script.cpp puts it over the window (src/web/watch.cpp), loaded only to
# watch a run, so that a player downloads none of it.
add_executable(tumblewick src/shell/main.cpp src/platform/web_backend.cpp src/web/shadow_page.cpp)
# What the browser test reads of the running game (src/web/probe.cpp): compiled into the test's
# build alone (`make test` and `make web-figures` ask for it), never into the player's.
option(TW_WEB_PROBE "Compile the browser test's probe into the game: a test build, never the player's" OFF)
if(TW_WEB_PROBE)
  target_sources(tumblewick PRIVATE src/web/probe.cpp)
endif()
add_executable(tumblewick-watch src/platform/window_script.cpp src/platform/web_backend.cpp src/records/replay.cpp
  src/web/watch.cpp)
# The page's third program, the shadow's (src/web/shadow_worker.cpp): the replay runner over the
# headless backend in a Worker, which works out the table of a run raced while the game goes on.
add_executable(tumblewick-shadow src/platform/headless_backend.cpp src/records/replay.cpp src/records/shadow_table.cpp
  src/web/shadow_worker.cpp)
# The runner ends a script by throwing its status from inside the game's pause, and catches it
# where it started the game: the runner's own files are compiled to catch, and nothing of the game.
foreach(runner tumblewick-watch tumblewick-shadow)
  target_compile_options(${runner} PRIVATE -fexceptions)
  target_link_options(${runner} PRIVATE -fexceptions)
endforeach()
set(WEB_PROGRAMS tumblewick tumblewick-watch tumblewick-shadow)
find_program(GZIP gzip REQUIRED)
foreach(target tw_web_game ${WEB_PROGRAMS})
  target_include_directories(${target} PRIVATE src)
  # WebAssembly's 128-bit vectors, which every current browser runs: the keyed tile copy, the
  # grey and the picture's colour order become vector loops.
  target_compile_options(${target} PRIVATE -msimd128)
  # Compiled at -O2: as many passes a second as -O3 and the title as soon, with a smaller wasm
  # (173 KB against 203 KB); -Os and -Oz make it smaller still but cost the town a few passes a
  # second (docs/web.md).
  target_compile_options(${target} PRIVATE -O2)
endforeach()
foreach(program ${WEB_PROGRAMS})
  target_link_libraries(${program} PRIVATE tw_web_game)
  set_target_properties(${program} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TW_WEB_OUT})
  # The compiled game travels packed by gzip too (web/page/pack.js unpacks it): a third of its size.
  # Only the packed file stays beside the page.
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND sh -c "'${GZIP}' -9 -n -c '${TW_WEB_OUT}/${program}.wasm' > '${TW_WEB_OUT}/${program}.wasm.pack' && rm '${TW_WEB_OUT}/${program}.wasm'"
    VERBATIM)
endforeach()

# The game's folder (gfx/, maps/ and wav/) as one tar file packed by gzip, which the page unpacks
# into the virtual file system's root before the game starts (web/page/pack.js).
file(GLOB_RECURSE WEB_DATA CONFIGURE_DEPENDS ${NATIVE_GAME}/gfx/* ${NATIVE_GAME}/maps/* ${NATIVE_GAME}/wav/*)
find_program(TAR tar REQUIRED)
set(WEB_PACK ${TW_WEB_OUT}/tumblewick.pack)
add_custom_command(OUTPUT ${WEB_PACK}
  COMMAND sh -c "'${TAR}' --format=ustar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX -cf - gfx maps wav | '${GZIP}' -9 -n > '${WEB_PACK}'"
  WORKING_DIRECTORY ${NATIVE_GAME}
  DEPENDS ${WEB_DATA} VERBATIM)

# The page's table of keys, written from the game's own (src/platform/keys.h) by the native
# build's asset compiler, ahead of platform.js, which reads it.
set(PAGE_KEYS_JS ${CMAKE_BINARY_DIR}/page_keys.js)
add_custom_command(OUTPUT ${PAGE_KEYS_JS}
  COMMAND ${TW_NATIVE_BUILD}/tools/assetc pagekeys ${PAGE_KEYS_JS}
  DEPENDS ${TW_NATIVE_BUILD}/tools/assetc ${CMAKE_SOURCE_DIR}/src/platform/keys.h VERBATIM)
add_custom_target(page_keys DEPENDS ${PAGE_KEYS_JS})

# The page's scripts, built into each program's loader ahead of the compiled game; whole.js is
# its last line, so that the page can tell a file cut short from one that ran whole.
set(WEB_JS_tumblewick platform.js pack.js buttons.js controls.js pad.js submit.js site_path.js shadow.js)
set(WEB_JS_tumblewick-watch platform.js pack.js buttons.js controls.js pad.js site_path.js watch.js)
set(WEB_JS_tumblewick-shadow shadow_worker.js pack.js)
foreach(program ${WEB_PROGRAMS})
  set(scripts ${WEB_JS_${program}} whole.js)
  list(TRANSFORM scripts PREPEND ${CMAKE_SOURCE_DIR}/web/page/)
  list(PREPEND scripts ${PAGE_KEYS_JS})
  add_dependencies(${program} page_keys)
  set(options)
  foreach(js ${scripts})
    list(APPEND options "SHELL:--pre-js ${js}")
  endforeach()
  list(POP_BACK options)
  # The page's programs yield to the browser in the game's pauses; the shadow's, in a Worker of
  # its own on the headless backend, never waits.
  if(program STREQUAL "tumblewick-shadow")
    set(environment -sENVIRONMENT=worker)
  else()
    set(environment -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sENVIRONMENT=web)
  endif()
  # No eval or new Function anywhere: the page's Content-Security-Policy allows neither.
  target_link_options(${program} PRIVATE
    ${environment} -sDYNAMIC_EXECUTION=0 -sINITIAL_MEMORY=33554432 -sALLOW_MEMORY_GROWTH=1
    ${options} "SHELL:--post-js ${CMAKE_SOURCE_DIR}/web/page/whole.js")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${scripts})
endforeach()

# The page of our own and its pictures beside the compiled files, drawn by the asset compiler
# from our pixel art: the icons the page and its manifest name, and the on-screen buttons' faces,
# which go into the page itself (web/tools/inline.cmake), so that they cost no request of their own.
set(ASSETC ${TW_NATIVE_BUILD}/tools/assetc)
set(PALETTE ${CMAKE_SOURCE_DIR}/assets/palette.txt)
set(FACES_DIR ${CMAKE_BINARY_DIR}/faces)
set(WEB_FILES ${WEB_PACK} ${TW_WEB_OUT}/index.html ${TW_WEB_OUT}/page.js)
set(FACES)
foreach(entry up:web/up:1 down:web/down:1 left:web/left:1 right:web/right:1 space:web/space:1
              tasks:web/tasks:1 escape:web/escape:1 fullscreen:web/fullscreen:1
              icon-32:icons/icon32:1 icon-192:icons/icon32:6 icon-512:icons/icon32:16)
  string(REPLACE ":" ";" picture ${entry})
  list(GET picture 0 name)
  list(GET picture 1 art)
  list(GET picture 2 times)
  if(art MATCHES "^web/")
    set(out ${FACES_DIR}/${name}.png)
    list(APPEND FACES ${out})
  else()
    set(out ${TW_WEB_OUT}/${name}.png)
    list(APPEND WEB_FILES ${out})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FACES_DIR}
    COMMAND ${ASSETC} icon ${PALETTE} ${CMAKE_SOURCE_DIR}/assets/${art}.art ${times} ${out}
    DEPENDS ${ASSETC} ${CMAKE_SOURCE_DIR}/assets/${art}.art ${PALETTE} VERBATIM)
endforeach()
# The page names the release from the one place it is set, the project's VERSION.
add_custom_command(OUTPUT ${TW_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_SOURCE_DIR}/web/page/index.html -DFACES=${FACES_DIR} -DVERSION=${PROJECT_VERSION}
    -DOUT=${TW_WEB_OUT}/index.html -P ${CMAKE_SOURCE_DIR}/web/tools/inline.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/web/page/index.html ${CMAKE_SOURCE_DIR}/web/tools/inline.cmake ${FACES} VERBATIM)
# The page's own script, loaded before the game's so that it can say what stops the game: the
# page's part, then offline play's.
set(PAGE_JS ${CMAKE_SOURCE_DIR}/web/page/page.js ${CMAKE_SOURCE_DIR}/web/page/offline.js)
add_custom_command(OUTPUT ${TW_WEB_OUT}/page.js
  COMMAND sh -c "cat '${CMAKE_SOURCE_DIR}/web/page/page.js' '${CMAKE_SOURCE_DIR}/web/page/offline.js' > '${TW_WEB_OUT}/page.js'"
  DEPENDS ${PAGE_JS} VERBATIM)
add_custom_command(OUTPUT ${TW_WEB_OUT}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/page/manifest.webmanifest ${TW_WEB_OUT}/manifest.webmanifest
  DEPENDS ${CMAKE_SOURCE_DIR}/web/page/manifest.webmanifest VERBATIM)
list(APPEND WEB_FILES ${TW_WEB_OUT}/manifest.webmanifest)

# The service worker, made last: it names its cache by a hash of every other file, so that a new
# build is a new cache, fetched whole.
set(WEB_SW ${TW_WEB_OUT}/sw.js)
set(WEB_NAMES tumblewick.js tumblewick.wasm.pack)
foreach(file ${WEB_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND WEB_NAMES ${name})
endforeach()
list(JOIN WEB_NAMES "," WEB_NAMES)
add_custom_command(OUTPUT ${WEB_SW}
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${TW_WEB_OUT} -DNAMES=${WEB_NAMES} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/page/sw.js
    -DOUT=${WEB_SW} -P ${CMAKE_SOURCE_DIR}/web/tools/stamp.cmake
  DEPENDS ${WEB_PROGRAMS} ${WEB_FILES} ${CMAKE_SOURCE_DIR}/web/page/sw.js ${CMAKE_SOURCE_DIR}/web/tools/stamp.cmake VERBATIM)
add_custom_target(web_page ALL DEPENDS ${WEB_FILES} ${WEB_SW})
