# Packs the symbols archive of one build: what scripts/symbolize.sh needs, months later, to read a
# crash log's Holvane.dll frames.
#   Holvane.dll.debug   the DLL as linked, with its debug information (the shipped one is it stripped)
#   Holvane.dll.sha256  the SHA-256 of the shipped Holvane.dll: which build these symbols belong to
#   build.txt           the version and the source commit the lines refer to
#   cmake -DDLL=Holvane.dll -DDEBUG=Holvane.dll.debug -DARCHIVE=out.zip -DSTAGE=dir -DSOURCE=dir
#         -DVERSION=2.5.0.0 -P symbols_archive.cmake
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY_FILE ${DEBUG} ${STAGE}/Holvane.dll.debug)
file(SHA256 ${DLL} sha256)
file(WRITE ${STAGE}/Holvane.dll.sha256 "${sha256}  Holvane.dll\n")

set(commit "unknown (not built from a git checkout)")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse HEAD RESULT_VARIABLE result
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(result EQUAL 0)
    set(commit ${head})
    execute_process(COMMAND ${GIT} -C ${SOURCE} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    if(NOT changes STREQUAL "")
      string(APPEND commit " with uncommitted changes")
    endif()
  endif()
endif()
file(WRITE ${STAGE}/build.txt "Holvane ${VERSION}\nsource commit ${commit}\n")

file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHIVE} --format=zip Holvane.dll.debug
                        Holvane.dll.sha256 build.txt
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot pack ${ARCHIVE}")
endif()
