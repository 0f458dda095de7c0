# Installed layout: the program's own folder (lib/quelmar) holds the executable and pubm.bmp;
# bin/quelmar is a link to it, and the program finds its real folder through the link.
include(GNUInstallDirs)
set(QUELMAR_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/quelmar)

install(TARGETS quelmar RUNTIME DESTINATION ${QUELMAR_PROGRAM_DIR})
install(FILES ${PROJECT_BINARY_DIR}/pubm.bmp DESTINATION ${QUELMAR_PROGRAM_DIR})
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${_bin}\")
  file(CREATE_LINK ../${QUELMAR_PROGRAM_DIR}/quelmar \"\${_bin}/quelmar\" SYMBOLIC)
")
# The launcher starts the program in its own folder, as its shortcut always did: the file list
# then opens on the folder whose files the counters count at start-up.
install(CODE "
  file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/data/org.quelmar.Quelmar.desktop\" _entry)
  set(_apps \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  file(MAKE_DIRECTORY \"\${_apps}\")
  file(WRITE \"\${_apps}/org.quelmar.Quelmar.desktop\" \"\${_entry}Path=\${CMAKE_INSTALL_PREFIX}/${QUELMAR_PROGRAM_DIR}\\n\")
")
install(FILES data/org.quelmar.Quelmar.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_side IN LISTS QUELMAR_ICON_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/icons/hicolor/${_side}x${_side}/apps/quelmar.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_side}x${_side}/apps
    RENAME org.quelmar.Quelmar.png)
endforeach()
install(FILES assets/quelmar.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME org.quelmar.Quelmar.svg)
# Documentation where Debian keeps it: /usr/share/doc/<package>, with the copyright file (the
# licence's full text is the system's /usr/share/common-licenses/GPL-3).
install(FILES data/copyright README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quelmar)

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelmar)
set(CPACK_PACKAGE_VENDOR "Quelmar")
set(CPACK_PACKAGE_CONTACT "Quelmar <quelmar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "File viewer, browser and searcher with a French interface")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_LICENSE GPL-3.0-or-later)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Beyond the libraries it links: the X11 platform plugin, the JPEG/GIF/ICO readers, the fonts the
# windows name and Qt's French texts (the buttons of the questions).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libqt6gui6, fonts-dejavu-core, fonts-liberation2, fonts-urw-base35, qt6-translations-l10n")
include(CPack)
