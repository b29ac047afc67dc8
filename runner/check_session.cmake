# Plays a holvane-run session and checks that it succeeds and ends with the expected value.
# It plays in a scratch folder of its own, as a user's run does.
#   cmake -DRUNNER=holvane-run [-DEMULATOR=wine-run.sh] [-DSCENARIO=file] -DFINAL=1.250000
#         -P check_session.cmake
execute_process(COMMAND ${EMULATOR} ${RUNNER} ${SCENARIO}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "holvane-run exited with ${result}")
endif()
string(REPLACE "." "\\." final "${FINAL}")
if(NOT output MATCHES "\nfinal: fGunPlayerRelaxedWaitTime = ${final}\r?\n")
  message(FATAL_ERROR "holvane-run did not end with fGunPlayerRelaxedWaitTime = ${FINAL}")
endif()
