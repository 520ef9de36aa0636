# Fills SEED_DIR/<reader>/ from the built game's files: every picture for the art reader, each
# area's shipped map for its own reader (an area's reader and map share its name, maps/<name>.bmp;
# the town's map goes to every map reader too, as a well-formed map to start from), and the seeds
# kept in fuzz/seeds for save.dat, replay scripts, records, a run's splits and settings.ini.
file(REMOVE_RECURSE ${SEED_DIR})
file(GLOB_RECURSE pictures ${GAME_DIR}/gfx/*.bmp)
file(MAKE_DIRECTORY ${SEED_DIR}/art)
foreach(p ${pictures})
  file(RELATIVE_PATH rel ${GAME_DIR}/gfx ${p})
  string(REPLACE "/" "_" flat ${rel})
  file(COPY_FILE ${p} ${SEED_DIR}/art/${flat})
endforeach()
file(GLOB maps ${GAME_DIR}/maps/*.bmp)
foreach(map ${maps})
  get_filename_component(area ${map} NAME_WE)
  file(MAKE_DIRECTORY ${SEED_DIR}/${area})
  file(COPY_FILE ${GAME_DIR}/maps/town.bmp ${SEED_DIR}/${area}/town.bmp)
  file(COPY_FILE ${map} ${SEED_DIR}/${area}/${area}.bmp)
endforeach()
foreach(reader save replay record json settings)
  file(GLOB own ${OWN_SEEDS}/${reader}/*)
  file(MAKE_DIRECTORY ${SEED_DIR}/${reader})
  file(COPY ${own} DESTINATION ${SEED_DIR}/${reader})
endforeach()
