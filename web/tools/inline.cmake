# Writes the page with the on-screen buttons' faces inside it, as data: addresses, so that the
# page asks for none of them (nor can a later build's face ever show on this build's page), and
# with the release it shows in its welcome line:
#   cmake -DPAGE=web/page/index.html -DFACES=folder-of-NAME.png -DVERSION=0.4 -DOUT=web-folder/index.html -P inline.cmake
# Every src="NAME.png" whose NAME.png is in FACES is replaced, and @VERSION@; base64 is Debian's
# (coreutils).
cmake_minimum_required(VERSION 3.20)  # @VERSION@ below is text, not a variable
if(NOT VERSION)
  message(FATAL_ERROR "inline.cmake needs the release, -DVERSION=...")
endif()
file(READ ${PAGE} page)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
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
