# Read by cpack as it makes the package (CPACK_PROJECT_CONFIG_FILE): every file's time, and the
# package's own, is SOURCE_DATE_EPOCH, which is the last commit's time unless it is given.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_TUMBLEWICK_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE last_commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR last_commit STREQUAL "")
    message(FATAL_ERROR "The package takes its time from the last commit, and ${CPACK_TUMBLEWICK_SOURCE_DIR} has none: set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${last_commit})
endif()
