# Writes the page with the on-screen buttons' faces inside it, as data: addresses, so that the
# page asks for none of them (nor can a later build's face ever show on this build's page):
#   cmake -DPAGE=web/index.html -DFACES=folder-of-NAME.png -DOUT=web-folder/index.html -P inline.cmake
# Every src="NAME.png" whose NAME.png is in FACES is replaced; base64 is Debian's (coreutils).
file(READ ${PAGE} page)
file(GLOB faces ${FACES}/*.png)
foreach(face ${faces})
  get_filename_component(name ${face} NAME)
  execute_process(COMMAND base64 -w 0 ${face} OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "base64 could not read ${face}")
  endif()
  string(REPLACE "src=\"${name}\"" "src=\"data:image/png;base64,${encoded}\"" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")
