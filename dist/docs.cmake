# The documentation folders as installed, share/doc/PACKAGE/, made anew in OUT/PACKAGE/:
# - the game's, tumblewick: README.md, the player's page: dist/README.player.md, then the
#   sections of the project's README.md that are the player's (the keys, the options, the pad,
#   the records of games);
# - the replay runner's, tumblewick-replay: the formats of the records and of the replay
#   scripts, from docs/;
# - the board's, tumblewick-board: its page of docs/;
# - in each, copyright: debian/copyright, which gives every licence's text itself.
# Every file but the copyright that is over 4 KB is then compressed, as Debian does, with no name
# or time stamp in the gzip header, so the same text always gives the same bytes.
#   cmake -DSOURCE=<source dir> -DOUT=<folder> -P dist/docs.cmake
cmake_minimum_required(VERSION 3.20)
set(PLAYER_SECTIONS "Records of your games, and reporting a fault" "Controls")
set(FORMATS records.md replay.md)
set(BOARD_PAGES board.md)
set(PACKAGES tumblewick tumblewick-replay tumblewick-board)
set(LARGEST_UNCOMPRESSED 4096)

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/tumblewick ${OUT}/tumblewick-replay ${OUT}/tumblewick-board)

# The name a page of docs/ has once installed beside the README.
function(installed_name page result)
  file(SIZE ${SOURCE}/docs/${page} size)
  if(size GREATER LARGEST_UNCOMPRESSED)
    set(${result} ${page}.gz PARENT_SCOPE)
  else()
    set(${result} ${page} PARENT_SCOPE)
  endif()
endfunction()

file(READ ${SOURCE}/dist/README.player.md readme)
file(READ ${SOURCE}/README.md project)
foreach(section ${PLAYER_SECTIONS})
  string(FIND "${project}" "\n## ${section}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "README.md has no section \"## ${section}\" for the player's README")
  endif()
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${project}" ${at} -1 rest)
  string(LENGTH "## ${section}\n" heading)
  string(SUBSTRING "${rest}" ${heading} -1 after)
  string(FIND "${after}" "\n## " end)
  if(end GREATER_EQUAL 0)
    math(EXPR end "${end} + ${heading} + 1")
    string(SUBSTRING "${rest}" 0 ${end} rest)
  endif()
  string(REGEX REPLACE "\n+$" "\n" rest "${rest}")
  string(APPEND readme "\n${rest}")
endforeach()
foreach(page ${FORMATS})
  installed_name(${page} name)
  string(REPLACE "docs/${page}" "../tumblewick-replay/${name}" readme "${readme}")
  configure_file(${SOURCE}/docs/${page} ${OUT}/tumblewick-replay/${page} COPYONLY)
endforeach()
string(REGEX REPLACE "\n+$" "\n" readme "${readme}")
file(WRITE ${OUT}/tumblewick/README.md "${readme}")
foreach(page ${BOARD_PAGES})
  configure_file(${SOURCE}/docs/${page} ${OUT}/tumblewick-board/${page} COPYONLY)
endforeach()

foreach(package ${PACKAGES})
  configure_file(${SOURCE}/debian/copyright ${OUT}/${package}/copyright COPYONLY)
endforeach()

file(GLOB pages ${OUT}/*/*)
foreach(page ${pages})
  file(SIZE ${page} size)
  get_filename_component(name ${page} NAME)
  if(NOT name STREQUAL "copyright" AND size GREATER LARGEST_UNCOMPRESSED)
    execute_process(COMMAND gzip -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
