# Writes the version header (cmake -P): the release is MERVANO_RELEASE, the commit comes
# from git when SOURCE_DIR is a git work tree of its own, "unknown" otherwise (a source
# archive, no git installed). The file is rewritten only when its text changes, so a build
# at the same commit recompiles nothing.
set(MERVANO_COMMIT unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      # --no-optional-locks: a build never takes the index lock from a git command at work.
      execute_process(COMMAND "${GIT_EXECUTABLE}" --no-optional-locks -C "${SOURCE_DIR}"
                              describe --always --dirty --abbrev=12 --match=no-tags-wanted
                      OUTPUT_VARIABLE commit RESULT_VARIABLE status
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(status EQUAL 0 AND NOT commit STREQUAL "")
        set(MERVANO_COMMIT "${commit}")
      endif()
    endif()
  endif()
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
