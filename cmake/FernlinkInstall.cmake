# cmake --install: the programs, the shared libraries they load (libcclient.so, libfernlink.so and
# the stand-ins), a manual page per program made at build time from its --help text, bash
# completion for fernlink-sync and a systemd user service and timer for "fernlink-sync --all".
# Layout below the prefix: bin/, lib/ (the programs find it as $ORIGIN/../lib), share/man/man1/,
# share/bash-completion/completions/, share/systemd/user/.
if(FL_FUZZ)
  return()
endif()

set(fl_install_programs fernlink-sync gwserver outlook-host tnef-tool mapi-inspect)
set(fl_install_libraries cclient fernlink flcom flwin flwin_gui flmapi flmime floutlook
    floutlook_gui fltray)

set(fl_program_summaries
  "fernlink-sync=synchronise GroupWare mailboxes with personal-folders stores"
  "gwserver=the reference GroupWare IMAP server and its administration"
  "outlook-host=the mail client stand-in, with windows or headless"
  "tnef-tool=decode, encode and list TNEF (winmail.dat) files"
  "mapi-inspect=print a profile's services, stores and folder trees")

set(fl_man_pages)
foreach(program IN LISTS fl_install_programs)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(summary "")
  foreach(entry IN LISTS fl_program_summaries)
    if(entry MATCHES "^${program}=(.*)$")
      set(summary "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(page ${CMAKE_BINARY_DIR}/man/man1/${program}.1)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
            "-DSUMMARY=${summary}" -DOUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/FernlinkManPage.cmake
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/FernlinkManPage.cmake
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND fl_man_pages ${page})
  set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  install(TARGETS ${program} RUNTIME DESTINATION bin)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${fl_man_pages})
install(FILES ${fl_man_pages} DESTINATION share/man/man1)

foreach(library IN LISTS fl_install_libraries)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION lib)
  endif()
endforeach()

# The plug-in starts its updater from its own folder.
if(TARGET swaplet)
  install(PROGRAMS $<TARGET_FILE:swaplet> DESTINATION lib)
endif()

set(fl_dist ${PROJECT_SOURCE_DIR}/tools/fernlink-sync/dist)
install(FILES ${fl_dist}/fernlink-sync.bash-completion
        DESTINATION share/bash-completion/completions RENAME fernlink-sync)
# The service names the program by its installed path, which is known only at install time
# ("cmake --install --prefix" may move it).
install(CODE "
  set(fl_units \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/systemd/user\")
  file(MAKE_DIRECTORY \"\${fl_units}\")
  foreach(unit fernlink-sync.service fernlink-sync.timer)
    file(READ \"${fl_dist}/\${unit}.in\" text)
    string(REPLACE \"@BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/bin\" text \"\${text}\")
    file(WRITE \"\${fl_units}/\${unit}\" \"\${text}\")
    message(STATUS \"Installing: \${fl_units}/\${unit}\")
  endforeach()
")
