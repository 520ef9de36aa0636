# The documentation folders as installed, share/doc/PACKAGE/, made anew in OUT/PACKAGE/:
# - the game's, tumblewick: README.md, the player's page: dist/README.player.md, then the
#   sections of the project's README.md that are the player's (the keys, the options, the pad,
#   the records of games); and the formats of the records and of the replay scripts, from docs/;
# - the board's, tumblewick-board: its page of docs/;
# - in each, copyright: dist/copyright followed by the full text of every licence it names, from
#   LICENSES/, written as Debian's format writes a text (each line after a blank, an empty line
#   as " ").
# Every file but the copyright that is over 4 KB is then compressed, as Debian does, with no name
# or time stamp in the gzip header, so the same text always gives the same bytes.
#   cmake -DSOURCE=<source dir> -DOUT=<folder> -P dist/docs.cmake
cmake_minimum_required(VERSION 3.20)
set(PLAYER_SECTIONS "Records of your games, and reporting a fault" "Controls")
set(FORMATS records.md replay.md)
set(BOARD_PAGES board.md)
set(PACKAGES tumblewick tumblewick-board)
set(LARGEST_UNCOMPRESSED 4096)

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/tumblewick ${OUT}/tumblewick-board)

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
  string(REPLACE "docs/${page}" "${name}" readme "${readme}")
  configure_file(${SOURCE}/docs/${page} ${OUT}/tumblewick/${page} COPYONLY)
endforeach()
string(REGEX REPLACE "\n+$" "\n" readme "${readme}")
file(WRITE ${OUT}/tumblewick/README.md "${readme}")
foreach(page ${BOARD_PAGES})
  configure_file(${SOURCE}/docs/${page} ${OUT}/tumblewick-board/${page} COPYONLY)
endforeach()

file(READ ${SOURCE}/dist/copyright copyright)
string(REGEX MATCHALL "\nLicense: [^\n]+" named "${copyright}")
set(licences)
foreach(line ${named})
  string(REPLACE "\nLicense: " "" id "${line}")
  list(APPEND licences ${id})
endforeach()
list(REMOVE_DUPLICATES licences)
foreach(id ${licences})
  file(READ ${SOURCE}/LICENSES/${id}.txt text)
  string(REGEX REPLACE "\n+$" "" text "${text}")
  # Empty lines one after another share their line ends, so one replacement at a time.
  while(text MATCHES "\n[ \t]*\n")
    string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  endwhile()
  string(REPLACE "\n" "\n " text "${text}")
  string(APPEND copyright "\nLicense: ${id}\n ${text}\n")
endforeach()
foreach(package ${PACKAGES})
  file(WRITE ${OUT}/${package}/copyright "${copyright}")
endforeach()

file(GLOB pages ${OUT}/*/*)
foreach(page ${pages})
  file(SIZE ${page} size)
  get_filename_component(name ${page} NAME)
  if(NOT name STREQUAL "copyright" AND size GREATER LARGEST_UNCOMPRESSED)
    execute_process(COMMAND gzip -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
