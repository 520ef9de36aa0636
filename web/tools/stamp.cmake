# Writes the service worker from web/page/sw.js with the build's name and its files:
#   cmake -DFOLDER=web-folder -DNAMES=a,b,c -DTEMPLATE=web/page/sw.js -DOUT=web-folder/sw.js -P stamp.cmake
# Each file goes in with its size and SHA-256, and the build is named by a hash of them all, so
# that any change to any file makes a new build, which the page's cache then takes whole.
string(REPLACE "," ";" NAMES "${NAMES}")
list(SORT NAMES)
set(FILES "")
set(ALL "")
foreach(name ${NAMES})
  file(SHA256 ${FOLDER}/${name} hash)
  file(SIZE ${FOLDER}/${name} size)
  if(FILES)
    string(APPEND FILES ",\n")
  endif()
  string(APPEND FILES "  ['${name}', ${size}, '${hash}']")
  string(APPEND ALL "${name} ${size} ${hash}\n")
endforeach()
string(SHA256 BUILD "${ALL}")
string(SUBSTRING ${BUILD} 0 16 BUILD)
configure_file(${TEMPLATE} ${OUT} @ONLY)
