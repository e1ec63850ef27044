# Installation, and the Debian package that `cpack -G DEB` makes from it:
# the program, its manual page, the sysop's guide readme.1st (which the
# program shows with "/?"), the bash completion of its parameter, example
# configuration and scheduling files, and the licence and change log that
# every Debian package carries in its documentation directory.
include(GNUInstallDirs)

set(VOSSIK_PACKAGE_MAINTAINER "Vossik developers <vossik@example.invalid>"
    CACHE STRING "Maintainer field of the Debian package and of its change log")

# The manual page and the change log go out compressed with gzip -9n, as
# Debian's tools leave them: maximum compression, and no name or time in
# the header, so that the same sources give the same package.
find_program(VOSSIK_GZIP gzip)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${PROJECT_BINARY_DIR}/changelog @ONLY)
set(VOSSIK_MANUAL ${PROJECT_SOURCE_DIR}/docs/vossik.1)
set(VOSSIK_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
if(VOSSIK_GZIP)
  set(VOSSIK_COMPRESSED_DIR ${PROJECT_BINARY_DIR}/compressed)
  # Sets `variable` to the compressed copy of `source`, made at build time.
  function(vossik_compress variable source)
    get_filename_component(name ${source} NAME)
    set(copy ${VOSSIK_COMPRESSED_DIR}/${name})
    add_custom_command(OUTPUT ${copy}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${VOSSIK_COMPRESSED_DIR}
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                       COMMAND ${VOSSIK_GZIP} -9nf ${copy}
                       DEPENDS ${source}
                       COMMENT "Compressing ${name}"
                       VERBATIM)
    set(${variable} ${copy}.gz PARENT_SCOPE)
  endfunction()
  vossik_compress(VOSSIK_MANUAL ${VOSSIK_MANUAL})
  vossik_compress(VOSSIK_CHANGELOG ${VOSSIK_CHANGELOG})
  add_custom_target(vossik_documents ALL DEPENDS ${VOSSIK_MANUAL} ${VOSSIK_CHANGELOG})
else()
  message(NOTICE "gzip not found: the manual page and the change log are installed uncompressed")
endif()

install(TARGETS vossik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (`cmake --install --strip`, and the package) also
# drops the compilers' version notes, as Debian's own strip step does.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vossik\"
                      RESULT_VARIABLE stripped)
      if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"strip of vossik failed: \${stripped}\")
      endif()
    endif()")
endif()
install(FILES ${VOSSIK_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/completion/vossik
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_SOURCE_DIR}/readme.1st
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The version has no Debian revision, which makes the package native: its
# change log is changelog.gz.
install(FILES ${VOSSIK_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES
          ${PROJECT_SOURCE_DIR}/examples/board/members.cfg
          ${PROJECT_SOURCE_DIR}/examples/board/ratios.cfg
          ${PROJECT_SOURCE_DIR}/examples/board/exclude.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/cron/vossik DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/cron)
install(FILES
          ${PROJECT_SOURCE_DIR}/examples/systemd/vossik-daily.service
          ${PROJECT_SOURCE_DIR}/examples/systemd/vossik-daily.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/systemd)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vossik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${VOSSIK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VOSSIK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "membership and ratio manager for a TriBBS 3.00 board")
# The long description, in lines as the control file shows them.
set(CPACK_PACKAGE_DESCRIPTION [=[Vossik keeps the paid members of a bulletin-board system kept under
DOSBox or DOSEMU, working on the board's own files byte for byte. Run
once a day, it counts memberships down, leaves warning notices for the
board to show, lowers the security level of expired members and enrols
new ones. By hand it raises or lowers users' levels by their
upload/download and message/call ratios, edits and prints the roster,
changes security levels in bulk and resets users' counters.]=])
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The shared libraries the program links decide its dependencies when
# dpkg-shlibdeps (dpkg-dev) and file, which CPack runs before it, are there.
find_program(VOSSIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VOSSIK_FILE file)
if(VOSSIK_DPKG_SHLIBDEPS AND VOSSIK_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
