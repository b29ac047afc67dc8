# Writes what the symbols archive tells of its build, beside its debug DLL, into FOLDER:
#   Holvane.dll.sha256  the SHA-256 of the shipped Holvane.dll: which build these symbols belong to
#   build.txt           the version and the source commit the lines refer to
#   cmake -DDLL=Holvane.dll -DSTAMP=source.txt -DVERSION=2.5.0.0 -DFOLDER=dir -P build_info.cmake
# STAMP is source_stamp.cmake's: the commit.
file(SHA256 ${DLL} sha256)
file(WRITE ${FOLDER}/Holvane.dll.sha256 "${sha256}  Holvane.dll\n")

file(STRINGS ${STAMP} commit REGEX "^commit ")
string(REGEX REPLACE "^commit " "" commit "${commit}")
file(WRITE ${FOLDER}/build.txt "Holvane ${VERSION}\nsource commit ${commit}\n")
