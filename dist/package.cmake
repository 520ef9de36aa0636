# The Debian package, `make deb` (cpack -G DEB in the build folder): tumblewick_<version>_<arch>.deb.
# It holds what `cmake --install` puts under share/ (data, desktop entry, metainfo, icons, manual
# pages, the player's README and the copyright), the programs in /usr/games as Debian keeps its
# games, and the Debian changelog. Its dependencies are what dpkg-shlibdeps finds the programs
# linked against.
install(TARGETS ${TW_PROGRAMS} RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
# CPack strips the programs; the compiler's notes in .comment go too, as Debian's own tools do.
install(CODE "foreach(program ${TW_PROGRAMS})
    execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()" COMPONENT debian EXCLUDE_FROM_ALL)
set(DEB_CHANGELOG ${CMAKE_BINARY_DIR}/dist/changelog.gz)
gzip_from_dist(changelog ${DEB_CHANGELOG})
add_custom_target(deb_changelog ALL DEPENDS ${DEB_CHANGELOG})
install(FILES ${DEB_CHANGELOG} DESTINATION ${TW_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tumblewick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorrel)
set(CPACK_PACKAGE_CONTACT "Quorrel <quorrel@tumblewick.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL data debian)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME tumblewick)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tumblewick.example.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The same sources make the same package, byte for byte, wherever and whenever they are built:
# every time in it is the last commit's (dist/package_time.cmake, read when cpack runs).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/dist/package_time.cmake)
# (CPack hands on to cpack only the variables named CPACK_...)
set(CPACK_TUMBLEWICK_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small adventure game of a town and four elemental stones")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Walk a flip-screen world of 32-pixel tiles: a hub town, the Haunted Fruit
Forest, a fishing lake, a diamond mine, a shop and the Dark Mountain. Fetch
Mr Oldman's breakfast, find the guard some sweets and bring Professor White
the four elemental stones, dodging ghosts, falling boulders, spikes and
monsters on the way. The best completion time is kept between games.
.
Played from the keyboard or a gamepad. The package also holds
tumblewick-replay, which plays the game from a script without a window, and
tumblewick-watch, which plays a recorded run in a window.")
# Everything the package holds; `make deb` builds this alone, and packaging builds nothing more
# (no tests, no benchmarks).
add_custom_target(deb_contents)
add_dependencies(deb_contents install_contents deb_changelog)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
