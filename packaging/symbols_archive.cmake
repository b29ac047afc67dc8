# Packs the symbols archive of one build: what scripts/symbolize.py needs, months later, to read a
# crash log's Holvane.dll frames.
#   Holvane.dll.debug   the DLL as linked, with its debug information (the shipped one is it stripped)
#   Holvane.dll.sha256  the SHA-256 of the shipped Holvane.dll: which build these symbols belong to
#   build.txt           the version and the source commit the lines refer to
#   cmake -DDLL=Holvane.dll -DDEBUG=Holvane.dll.debug -DARCHIVE=out.zip -DSTAGE=dir
#         -DSTAMP=source.txt -DVERSION=2.5.0.0 -DPYTHON=python3 -DPACK_ZIP=pack_zip.py
#         -P symbols_archive.cmake
# STAMP is source_stamp.cmake's: the commit, and the time of the members.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY_FILE ${DEBUG} ${STAGE}/Holvane.dll.debug)
file(SHA256 ${DLL} sha256)
file(WRITE ${STAGE}/Holvane.dll.sha256 "${sha256}  Holvane.dll\n")

file(STRINGS ${STAMP} commit REGEX "^commit ")
string(REGEX REPLACE "^commit " "" commit "${commit}")
file(WRITE ${STAGE}/build.txt "Holvane ${VERSION}\nsource commit ${commit}\n")

execute_process(COMMAND ${PYTHON} ${PACK_ZIP} ${STAMP} ${ARCHIVE} ${STAGE} Holvane.dll.debug
                        Holvane.dll.sha256 build.txt
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot pack ${ARCHIVE}")
endif()
