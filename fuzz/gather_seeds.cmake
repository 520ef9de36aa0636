# Fills SEED_DIR/<reader>/ from the built game's files: every picture for the art reader, each
# area's shipped map for its own reader (and the town's for every map reader, as a well-formed
# map to start from), and the seeds kept in fuzz/seeds for save.dat, replay scripts, records, a
# run's splits and settings.ini.
file(REMOVE_RECURSE ${SEED_DIR})
file(GLOB_RECURSE pictures ${GAME_DIR}/gfx/*.bmp)
file(MAKE_DIRECTORY ${SEED_DIR}/art)
foreach(p ${pictures})
  file(RELATIVE_PATH rel ${GAME_DIR}/gfx ${p})
  string(REPLACE "/" "_" flat ${rel})
  file(COPY_FILE ${p} ${SEED_DIR}/art/${flat})
endforeach()
foreach(area town mine forest shop mountain)
  file(MAKE_DIRECTORY ${SEED_DIR}/${area})
  file(COPY_FILE ${GAME_DIR}/maps/town.bmp ${SEED_DIR}/${area}/town.bmp)
  if(EXISTS ${GAME_DIR}/maps/${area}.bmp)
    file(COPY_FILE ${GAME_DIR}/maps/${area}.bmp ${SEED_DIR}/${area}/${area}.bmp)
  endif()
endforeach()
foreach(reader save replay record json settings)
  file(GLOB own ${OWN_SEEDS}/${reader}/*)
  file(MAKE_DIRECTORY ${SEED_DIR}/${reader})
  file(COPY ${own} DESTINATION ${SEED_DIR}/${reader})
endforeach()
