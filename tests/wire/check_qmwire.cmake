# cmake -DQMWIRE=... -DINPUT=... -DEXPECTED=... -P check_qmwire.cmake
# Runs qmwire on a hex-text capture and compares its output line by line.
execute_process(COMMAND ${QMWIRE} -x ${INPUT}
  OUTPUT_VARIABLE actual RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qmwire exited with ${status}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "qmwire output differs.\n--- expected\n${expected}--- actual\n${actual}")
endif()
# --strict fails on stray bytes.
execute_process(COMMAND ${QMWIRE} --strict -x ${INPUT} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 3)
  message(FATAL_ERROR "qmwire --strict exited with ${status}, expected 3 for a stream with stray bytes")
endif()
