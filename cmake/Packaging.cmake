# Installation and the Debian package. `cmake --install` lays out:
#   bin/                      zefrocfg-<version>, Oxel-<version>, zefrosim and the plain-named links
#                             (the two programs find each other by pattern in this one folder)
#   share/zefrocfg/lang, docs the language files, schema pictures and user guide; the programs look
#                             there when their own folder has no lang/ (settings::ResourceFolder)
#   share/applications        a desktop entry for each program, with its icon in share/icons
#   lib/udev/rules.d          the rule that gives the dialout group the common USB-serial adapters
# `cpack` (in the build folder) makes a .deb of it whose dependencies are the Debian packages of the
# shared libraries the programs use (found by dpkg-shlibdeps: the Qt 6 runtime, libjpeg, ...).
include(GNUInstallDirs)

set(ZEFRO_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/zefrocfg)
if(WIN32)  # Windows keeps the folders beside the programs
  set(ZEFRO_SHARE_DIR ${CMAKE_INSTALL_BINDIR})
endif()
set(zefro_packaging ${PROJECT_SOURCE_DIR}/packaging)

foreach(program zefrocfg Oxel)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(NOT WIN32)  # the plain-named link the build leaves beside the program stays a link
      install(FILES $<TARGET_FILE_DIR:${program}>/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
    string(TOLOWER ${program} entry)
    install(FILES ${zefro_packaging}/${entry}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${zefro_packaging}/icons/${entry}.svg
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endforeach()
if(TARGET zefrosim)
  install(TARGETS zefrosim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The whole built lang/ and docs/ folders, whatever the programs put there.
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/lang/ DESTINATION ${ZEFRO_SHARE_DIR}/lang)
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/docs/ DESTINATION ${ZEFRO_SHARE_DIR}/docs)

# udev reads lib/udev/rules.d under /usr (or /); a rule under /usr/local is not read.
install(FILES ${zefro_packaging}/60-zefro-serial.rules DESTINATION lib/udev/rules.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zefrocfg)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Workshop tool for sequential LPG/CNG injection controllers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "zefrocfg configures, calibrates and diagnoses the current generation of controllers over a\n"
  "serial port, Oxel the previous one; zefrosim simulates a controller on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zefro developers <zefro@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a font Qt draws no text on a bare system.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# After installation udev reads the serial rule again (packaging/debian/postinst).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${zefro_packaging}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
