# `cmake --install build --prefix P`: the program with its run-time layout in
# P/lib/kestrum (it finds libs/, locale/, templates/, manuals/, license/ and
# Readme.txt beside itself through /proc/self/exe, so P/bin/kestrum is a
# relative link to it), the demonstration files in P/share/kestrum/demo, and
# the desktop's pieces: the entry, the description of the measurement files,
# the icons and the AppStream metainfo. `cpack -G DEB` in the build folder
# packs the same for /usr.
set(KESTRUM_INSTALL_DIR lib/kestrum)

install(TARGETS KestrumDB Zelvo_Tavik Zelvo_Rovan LIBRARY DESTINATION ${KESTRUM_INSTALL_DIR}/libs)
if(KESTRUM_WITH_QT)
  install(TARGETS kestrum RUNTIME DESTINATION ${KESTRUM_INSTALL_DIR})
  install(TARGETS bmp2png LIBRARY DESTINATION ${KESTRUM_INSTALL_DIR}/libs)
endif()
# Whatever the build put there (the catalogues, templates, manuals and licences).
install(DIRECTORY ${KESTRUM_BIN_DIR}/locale ${KESTRUM_BIN_DIR}/templates ${KESTRUM_BIN_DIR}/manuals
                  ${KESTRUM_BIN_DIR}/license DESTINATION ${KESTRUM_INSTALL_DIR})
install(FILES ${KESTRUM_BIN_DIR}/Readme.txt DESTINATION ${KESTRUM_INSTALL_DIR})

set(link ${CMAKE_CURRENT_BINARY_DIR}/launcher/kestrum)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/launcher)
file(CREATE_LINK ../${KESTRUM_INSTALL_DIR}/kestrum ${link} SYMBOLIC)
install(FILES ${link} DESTINATION bin)

install(FILES ${CMAKE_BINARY_DIR}/demo/demo.hxqo ${CMAKE_BINARY_DIR}/demo/monitor.hxqo
              ${CMAKE_BINARY_DIR}/demo/waveform.hxqo ${CMAKE_BINARY_DIR}/demo/powerwave.hxqo
              ${CMAKE_BINARY_DIR}/demo/inrush.hxqo DESTINATION share/kestrum/demo)

install(FILES kestrum.desktop DESTINATION share/applications)
install(FILES kestrum-mime.xml DESTINATION share/mime/packages RENAME kestrum.xml)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${KESTRUM_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES kestrum.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES kestrum.svg DESTINATION share/icons/hicolor/scalable/mimetypes
        RENAME application-x-kestrum-measurement.svg)
if(KESTRUM_WITH_QT)
  foreach(size IN LISTS KESTRUM_ICON_SIZES)
    set(png ${KESTRUM_ICON_FOLDER}/${size}x${size}/kestrum.png)
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/mimetypes
            RENAME application-x-kestrum-measurement.png)
  endforeach()
endif()
configure_file(copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION share/doc/kestrum)

# The Debian package: its dependencies are computed from the binaries
# (dpkg-shlibdeps); Help opens files with xdg-open; the desktop's caches of
# entries and file types are brought up to date by the triggers of
# desktop-file-utils and shared-mime-info; Qt's own dialog texts in the user's
# language come from qt6-translations-l10n.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Zelvo)
set(CPACK_PACKAGE_CONTACT "Zelvo support <support@zelvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "power-quality analyser downloads, charts and reports")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrum is the desktop program of the Tavik family of three-phase\npower-quality analysers: it downloads \
what the instrument logged (serial\nport, SD-card copy, WiFi SD card), shows it in charts, tables, statistics\n\
and a spreadsheet, saves .hxqo files, prints, writes EN 50160 and\nGOST 32145 reports and exports text and CSV.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zelvo.example/kestrum)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, shared-mime-info, fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
