# The mod archive as a player gets it: unpacked into a fresh game folder's Data folder, the DLL
# from there loaded by the simulated script extender, reading the INI beside it and applying its
# times, the shipped ones and, after the player edits that INI, the new ones.
#   cmake -DARCHIVE=Holvane-2.5.zip -DRUNNER=holvane-run.exe -DEMULATOR=wine64 -DDLL=Holvane.dll
#         -DINI=packaging/Holvane.ini -DFOLDER=dir -P mod_archive_test.cmake
set(scenarios ${CMAKE_CURRENT_LIST_DIR}/mod_archive)
# Under Wine, the game folder lies on the prefix's drive C:, as a player's does, so that the
# settings file's Windows path stays short however deep the checkout is (the reader takes 259
# characters); it is named after FOLDER, one build's alone. The programs get its C: path.
if(EMULATOR)
  execute_process(COMMAND ${EMULATOR} ${RUNNER} --version OUTPUT_QUIET)  # prepares the prefix
  set(prefix "$ENV{WINEPREFIX}")
  if(prefix STREQUAL "")
    get_filename_component(prefix ${CMAKE_CURRENT_LIST_DIR}/../build/wineprefix ABSOLUTE)
  endif()
  string(SHA256 tag "${FOLDER}")
  string(SUBSTRING ${tag} 0 8 tag)
  set(FOLDER ${prefix}/drive_c/holvane-mod-archive-${tag})
  set(shown_game "C:\\holvane-mod-archive-${tag}\\Game")
  set(shown_dll "${shown_game}\\Data\\SFSE\\Plugins\\Holvane.dll")
else()
  set(shown_game ${FOLDER}/Game)
  set(shown_dll ${shown_game}/Data/SFSE/Plugins/Holvane.dll)
endif()
set(game ${FOLDER}/Game)
set(plugins ${game}/Data/SFSE/Plugins)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# cmake's tar takes the archive's path in the locale's character set: in the C locale it finds no
# file whose path has a letter outside ASCII, and lists and unpacks nothing, with status 0.
set(tar ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${CMAKE_COMMAND} -E tar)

# Exactly the two files, at SFSE/Plugins relative to Data.
execute_process(COMMAND ${tar} tf ${ARCHIVE} RESULT_VARIABLE result OUTPUT_VARIABLE listing)
if(NOT result EQUAL 0)
  fail("cannot list ${ARCHIVE}")
endif()
string(REGEX REPLACE "\r?\n$" "" listing "${listing}")
string(REGEX REPLACE "\r?\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")
list(SORT entries)
if(NOT entries STREQUAL "SFSE/Plugins/Holvane.dll;SFSE/Plugins/Holvane.ini")
  string(REPLACE ";" ", " entries "${entries}")
  fail("the archive holds ${entries}, not SFSE/Plugins/Holvane.dll and SFSE/Plugins/Holvane.ini")
endif()

file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${game}/Data)
execute_process(COMMAND ${tar} xf ${ARCHIVE} WORKING_DIRECTORY ${game}/Data
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  fail("cannot unpack ${ARCHIVE}")
endif()
foreach(pair "Holvane.dll|${DLL}" "Holvane.ini|${INI}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 original)
  file(SHA256 ${plugins}/${name} unpacked)
  file(SHA256 ${original} expected)
  if(NOT unpacked STREQUAL expected)
    fail("the archive's ${name} is not ${original}")
  endif()
endforeach()

# Plays scenario with the unpacked DLL in the game folder; every step must hold.
function(play scenario)
  execute_process(
    COMMAND ${EMULATOR} ${RUNNER} --json --plugin ${shown_dll} --game-folder ${shown_game}
            ${scenarios}/${scenario}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  message("${output}${errors}")
  if(NOT result EQUAL 0)
    fail("${scenario}: holvane-run exited with ${result}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

play(shipped.scenario)
foreach(line "fNonMeleeGunLowerTime = 0.500000" "fFirstPersonMeleeGunLowerTime = 2.000000"
             "fThirdPersonMeleeGunLowerTime = 3.000000" "bLogging = 0" "turning off logging...")
  string(FIND "${output}" "[ReloadSettings] ${line}" at)
  if(at EQUAL -1)
    fail("the plugin's log lacks \"${line}\": it did not read the shipped Holvane.ini")
  endif()
endforeach()
string(FIND "${output}" "Holvane.ini couldn't be found" at)
if(NOT at EQUAL -1)
  fail("the plugin did not find the unpacked Holvane.ini")
endif()

# The settings check, run in the game folder, finds the shipped file and every entry in it used
# as written.
execute_process(COMMAND ${EMULATOR} ${RUNNER} check --plugin ${shown_dll}
                WORKING_DIRECTORY ${game} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  fail("holvane-run check of the shipped Holvane.ini exited with ${result}")
endif()

# The player edits the times, as the comments in the file tell.
file(READ ${plugins}/Holvane.ini ini)
foreach(edit "fNonMeleeGunLowerTime=0.5|fNonMeleeGunLowerTime=1.25"
             "fFirstPersonMeleeGunLowerTime=2.0|fFirstPersonMeleeGunLowerTime = 2.5"
             "fThirdPersonMeleeGunLowerTime=3.0|fThirdPersonMeleeGunLowerTime=4.5")
  string(REPLACE "|" ";" edit "${edit}")
  list(GET edit 0 before)
  list(GET edit 1 after)
  string(FIND "${ini}" "\n${before}\n" at)
  if(at EQUAL -1)
    fail("the shipped Holvane.ini has no line ${before}")
  endif()
  string(REPLACE "\n${before}\n" "\n${after}\n" ini "${ini}")
endforeach()
file(WRITE ${plugins}/Holvane.ini "${ini}")
play(edited.scenario)
