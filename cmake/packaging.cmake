# Installation, and the Debian package that `cpack -G DEB` makes from it:
# the program, its manual page, the sysop's guide readme.1st (which the
# program shows with "/?") and example configuration and scheduling files.
include(GNUInstallDirs)

install(TARGETS vossik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/vossik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/readme.1st DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
set(VOSSIK_PACKAGE_MAINTAINER "Vossik maintainers <vossik@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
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
# dpkg-shlibdeps (dpkg-dev) is there to find them.
find_program(VOSSIK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VOSSIK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
