# Read by cpack as it makes the package (CPACK_PROJECT_CONFIG_FILE): every file's time, and the
# package's own, is SOURCE_DATE_EPOCH, which is the last commit's time unless it is given (or,
# in sources that are no git checkout, the time of the release in dist/changelog, as Debian's
# own package builds take it).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_TUMBLEWICK_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR when STREQUAL "")
    execute_process(COMMAND dpkg-parsechangelog -l ${CPACK_TUMBLEWICK_SOURCE_DIR}/dist/changelog -S Timestamp
      OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${when})
endif()
