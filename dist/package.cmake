# The Debian packages, `make deb` (cpack -G DEB in the build folder): one a row of TW_PACKAGES,
# PACKAGE_<version>_<arch>.deb, each made of the install's component of its name. The game's,
# tumblewick, holds what `cmake --install` puts under share/ for it (data, desktop entry,
# metainfo, icons, manual pages, the player's README and the copyright); the board's,
# tumblewick-board, its manual page and its own documentation folder. Each holds its programs in
# /usr/games as Debian keeps its games, and the Debian changelog. Their dependencies are what
# dpkg-shlibdeps finds their programs linked against; the board's also the game of the same
# version, whose replay runner is its verifier and whose data that runner plays.
set(DEB_CHANGELOG ${CMAKE_BINARY_DIR}/dist/changelog.gz)
gzip_from_dist(changelog ${DEB_CHANGELOG})
add_custom_target(deb_changelog ALL DEPENDS ${DEB_CHANGELOG})
foreach(package ${TW_PACKAGES})
  install(TARGETS ${TW_PROGRAMS_${package}} RUNTIME DESTINATION games COMPONENT ${package} EXCLUDE_FROM_ALL)
  # CPack strips the programs; the compiler's notes in .comment go too, as Debian's own tools do.
  install(CODE "foreach(program ${TW_PROGRAMS_${package}})
      execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()" COMPONENT ${package} EXCLUDE_FROM_ALL)
  install(FILES ${DEB_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${package}
    EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tumblewick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorrel)
set(CPACK_PACKAGE_CONTACT "Quorrel <quorrel@tumblewick.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL ${TW_PACKAGES})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tumblewick.example.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The same sources make the same packages, byte for byte, wherever and whenever they are built:
# every time in them is the last commit's (dist/package_time.cmake, read when cpack runs).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/dist/package_time.cmake)
# (CPack hands on to cpack only the variables named CPACK_...)
set(CPACK_TUMBLEWICK_SOURCE_DIR ${CMAKE_SOURCE_DIR})

# Each package's control fields: its summary line, then its description.
set(DEB_DESCRIPTION_tumblewick "small adventure game of a town and four elemental stones
Walk a flip-screen world of 32-pixel tiles: a hub town, the Haunted Fruit
Forest, a fishing lake, a diamond mine, a shop and the Dark Mountain. Fetch
Mr Oldman's breakfast, find the guard some sweets and bring Professor White
the four elemental stones, dodging ghosts, falling boulders, spikes and
monsters on the way. The best completion time is kept between games.
.
Played from the keyboard or a gamepad. The package also holds
tumblewick-replay, which plays the game from a script without a window, and
tumblewick-watch, which plays a recorded run in a window.")
set(DEB_DESCRIPTION_tumblewick-board "leaderboard server that replays every Tumblewick run it ranks
A small web server where players of Tumblewick submit the records of their
finished games. Each record is replayed headless by the game's own replay
runner, in a process of its own under limits on time and memory, and ranked
only if it really finishes in the in-game time it claims.
.
It keeps its runs in SQLite with no set-up, or in PostgreSQL, where several
boards on several machines share one queue of runs to verify.")
set(DEB_DEPENDS_tumblewick-board "tumblewick (= ${PROJECT_VERSION})")
foreach(package ${TW_PACKAGES})
  string(TOUPPER ${package} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${component}_DESCRIPTION "${DEB_DESCRIPTION_${package}}")
  if(DEFINED DEB_DEPENDS_${package})
    set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${DEB_DEPENDS_${package}}")
  endif()
  if(NOT package STREQUAL CPACK_PACKAGE_NAME)
    set(CPACK_DEBIAN_${component}_PACKAGE_SOURCE ${CPACK_PACKAGE_NAME})
  endif()
endforeach()
# Everything the packages hold; `make deb` builds this alone, and packaging builds nothing more
# (no tests, no benchmarks).
add_custom_target(deb_contents)
add_dependencies(deb_contents install_contents deb_changelog)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
