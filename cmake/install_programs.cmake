# Every program of the project is installed by mervano_install_program(<target>), called
# beside its add_executable: the program goes to bin/, and it joins the list of programs
# whose manual page (man/<program>.1.scd), --help and --version are checked (man/).
function(mervano_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY MERVANO_PROGRAMS ${target})
endfunction()

# Called once every folder is read: a program (an executable named mervano or mervano-...)
# that is built but not installed stops the configuration, so none is left out by mistake.
function(mervano_check_programs_installed)
  get_property(installed GLOBAL PROPERTY MERVANO_PROGRAMS)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE" AND target MATCHES "^mervano(-.+)?$"
         AND NOT target IN_LIST installed)
        message(FATAL_ERROR "${target} is built but not installed: call "
                            "mervano_install_program(${target}) beside its add_executable")
      endif()
    endforeach()
  endwhile()
endfunction()
