# Every program of the project is installed by mervano_install_program(<target>), called
# beside its add_executable: the program goes to bin/, and it joins the list of programs
# whose manual page (man/<program>.1.scd), --help and --version are checked (man/).
function(mervano_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY MERVANO_PROGRAMS ${target})
endfunction()
