# Writes OUT, a C++ file defining RulesCheck: 16 hex digits of a SHA-256 over the sources that
# make the game's rules, by their paths below SOURCE_DIR and their bytes, in the order of their
# paths. The same sources give the same check on any machine and in any build (the window's,
# the browser's, the package's). OUT is rewritten only when the check changes.
#   cmake -DSOURCE_DIR=... -DOUT=... -P rules_check.cmake
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tools/assetc.cpp ${SOURCE_DIR}/assets/font/*)
# The leaderboard server plays no part in a game: its code may change without a run of the game
# playing otherwise.
list(FILTER sources EXCLUDE REGEX "^src/board/")
list(SORT sources)
set(listing "")
foreach(source ${sources})
  file(SHA256 ${SOURCE_DIR}/${source} hash)
  string(APPEND listing "${source}\n${hash}\n")
endforeach()
string(SHA256 check "${listing}")
string(SUBSTRING ${check} 0 16 check)
set(text "// Made by tools/rules_check.cmake from the sources of the game's rules: not to be edited.\n#include \"shell/rules_check.h\"\n\nconst char* const RulesCheck = \"${check}\";\n")
if(EXISTS ${OUT})
  file(READ ${OUT} before)
endif()
if(NOT before STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
