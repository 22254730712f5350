# Run by cpack on the package's tree before it makes the package: strips the programs the
# way Debian's packaging does (no symbols, no .comment or .note section), and checks that
# every program has its manual page and that the Debian files are there.
set(usr "${CPACK_TEMPORARY_DIRECTORY}/usr")
if(NOT IS_DIRECTORY "${usr}/bin")
  message(FATAL_ERROR "no usr/bin in the package tree ${CPACK_TEMPORARY_DIRECTORY}")
endif()
file(GLOB programs "${usr}/bin/*")
foreach(program ${programs})
  get_filename_component(name "${program}" NAME)
  execute_process(COMMAND "${CPACK_MERVANO_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${name}")
  endif()
  if(NOT EXISTS "${usr}/share/man/man1/${name}.1.gz")
    message(FATAL_ERROR "the package has ${name} but no manual page for it (man/${name}.1.scd)")
  endif()
endforeach()
foreach(needed share/doc/mervano/copyright share/doc/mervano/changelog.Debian.gz)
  if(NOT EXISTS "${usr}/${needed}")
    message(FATAL_ERROR "the package has no /usr/${needed}")
  endif()
endforeach()
