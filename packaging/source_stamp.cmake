# What the archives tell about their source, written into STAMP at every build and rewritten only
# when it changes, so that a new commit repacks the archives and nothing else:
#   commit <the source commit, or why there is none>   (build.txt of the symbols archive)
#   time <seconds since 1970>                           (the time of every archive member)
# The time is SOURCE_DATE_EPOCH when set, as reproducible builds have it; else the commit's time;
# else, outside a git checkout, 1980-01-01, the earliest a zip holds.
#   cmake -DSOURCE=dir -DSTAMP=file -P source_stamp.cmake
set(commit "unknown (not built from a git checkout)")
set(time 315532800)
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} log -1 --format=%H%n%ct HEAD RESULT_VARIABLE result
                  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(result EQUAL 0 AND head MATCHES "^([0-9a-f]+)\n([0-9]+)$")
    set(commit ${CMAKE_MATCH_1})
    set(time ${CMAKE_MATCH_2})
    # Without optional locks: a build beside another one in the same checkout never waits.
    execute_process(COMMAND ${GIT} --no-optional-locks -C ${SOURCE} status --porcelain
                            --untracked-files=no
                    RESULT_VARIABLE result OUTPUT_VARIABLE changes ERROR_QUIET)
    if(NOT result EQUAL 0)
      string(APPEND commit " (git status failed: uncommitted changes unknown)")
    elseif(NOT changes STREQUAL "")
      string(APPEND commit " with uncommitted changes")
    endif()
  endif()
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR
      "SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', not a number of seconds since 1970")
  endif()
  set(time $ENV{SOURCE_DATE_EPOCH})
endif()
# Rewritten only when different: the archives depend on the file's time.
file(CONFIGURE OUTPUT ${STAMP} CONTENT "commit ${commit}\ntime ${time}\n")
