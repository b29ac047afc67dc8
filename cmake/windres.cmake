# Windows resources are compiled by windres.py, which gives windres's shell no path (see there)
# and writes the headers a script includes, for ninja. A rule's own text reaches ninja and its
# shell as it is written: each path in it is quoted for both here.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(rc_command "")
foreach(word ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/windres.py)
  string(REPLACE "'" "'\\''" word "${word}")
  string(REPLACE "$" "$$" word "${word}")
  string(APPEND rc_command "'${word}' ")
endforeach()
set(CMAKE_RC_COMPILE_OBJECT
    "${rc_command}<CMAKE_RC_COMPILER> --depfile <DEP_FILE> -O coff <DEFINES> <INCLUDES> <FLAGS> <SOURCE> <OBJECT>")
unset(rc_command)
