# cmake -DNROFF=... -DCOL=... -DMANUAL=korva.1 -DOUTPUT=korva.txt -P manual_text.cmake
# The manual page as plain text with CR LF line ends, for a system without man(1).
execute_process(COMMAND ${NROFF} -man -Tascii ${MANUAL} COMMAND ${COL} -bx
  OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nroff failed on ${MANUAL}: ${result}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
