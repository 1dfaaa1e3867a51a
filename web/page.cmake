# Writes OUTPUT: the page SHELL with the script SCRIPT inlined where "{{{ SCRIPT }}}" stands.
file(READ ${SHELL} shell)
file(READ ${SCRIPT} script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds </script and cannot be inlined")
endif()
string(REPLACE "{{{ SCRIPT }}}" "<script>\n${script}\n</script>" page "${shell}")
file(WRITE ${OUTPUT} "${page}")
