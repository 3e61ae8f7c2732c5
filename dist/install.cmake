# `cmake --install build --prefix P`: the program and its own libraries in
# P/lib/kestrum (P/bin/kestrum is a relative link to it); its data, the same on
# every machine, in P/share/kestrum (the catalogues, the report templates, the
# demonstration files); its documents in P/share/doc/kestrum (the manuals,
# readmes, licences, the changelog and the copyright file); the manual page;
# and the desktop's pieces: the entry, the description of the measurement
# files, the icons and the AppStream metainfo. The program finds its data and
# documents there from its own folder (ks::RunningProgramLayout). `cpack -G
# DEB` in the build folder packs the same for /usr.
set(program_dir ${KESTRUM_INSTALL_PROGRAM_DIR})
set(data_dir ${KESTRUM_INSTALL_DATA_DIR})
set(doc_dir ${KESTRUM_INSTALL_DOC_DIR})

install(TARGETS KestrumDB Zelvo_Tavik Zelvo_Rovan LIBRARY DESTINATION ${program_dir}/libs)
set(elf_files libs/libKestrumDB.so libs/libZelvo_Tavik.so libs/libZelvo_Rovan.so)
if(KESTRUM_WITH_QT)
  install(TARGETS kestrum RUNTIME DESTINATION ${program_dir})
  install(TARGETS bmp2png LIBRARY DESTINATION ${program_dir}/libs)
  list(APPEND elf_files kestrum libs/libbmp2png.so)
endif()
# A stripped install (cpack, `cmake --install --strip`) drops the compilers'
# and linkers' notes too, as Debian's packaging does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(f ${elf_files})
      set(elf \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program_dir}/\${f}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${elf}\"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"strip failed on \${elf}\")
      endif()
    endforeach()
  endif()")

set(link ${CMAKE_CURRENT_BINARY_DIR}/launcher/kestrum)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/launcher)
file(CREATE_LINK ../${program_dir}/kestrum ${link} SYMBOLIC)
install(FILES ${link} DESTINATION bin)

# Data: what the build put beside the program for the catalogues and templates.
install(DIRECTORY ${KESTRUM_BIN_DIR}/locale ${KESTRUM_BIN_DIR}/templates DESTINATION ${data_dir})
install(FILES ${CMAKE_BINARY_DIR}/demo/demo.hxqo ${CMAKE_BINARY_DIR}/demo/monitor.hxqo
              ${CMAKE_BINARY_DIR}/demo/waveform.hxqo ${CMAKE_BINARY_DIR}/demo/powerwave.hxqo
              ${CMAKE_BINARY_DIR}/demo/inrush.hxqo DESTINATION ${data_dir}/demo)

# Documents: the manuals, licences and readmes the build put beside the program.
install(DIRECTORY ${KESTRUM_BIN_DIR}/manuals ${KESTRUM_BIN_DIR}/license DESTINATION ${doc_dir})
install(FILES ${KESTRUM_READMES} DESTINATION ${doc_dir})
install(FILES ${KESTRUM_CHANGELOG} ${KESTRUM_COPYRIGHT} DESTINATION ${doc_dir})
install(FILES ${KESTRUM_MAN_PAGE} DESTINATION share/man/man1)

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
install(FILES kestrum.lintian-overrides DESTINATION share/lintian/overrides RENAME kestrum)
# The manuals in the documentation index of the package's system (doc-base).
if(KESTRUM_MANUAL AND KESTRUM_WITH_QT)
  install(FILES kestrum-manual.doc-base DESTINATION share/doc-base RENAME kestrum-manual)
  install(FILES kestrum-manual-de.doc-base DESTINATION share/doc-base RENAME kestrum-manual-de)
endif()

# The Debian package: its dependencies are computed from the binaries
# (dpkg-shlibdeps); the rest is recommended or suggested, since the program
# runs without it: xdg-utils opens the manuals, the readme and the reports
# (the program says so, and names the file, when nothing shows it), a PDF
# viewer shows the manuals, Qt's own dialog texts in the user's language come
# from qt6-translations-l10n, NetworkManager lists the WiFi SD card's network.
# The desktop's caches of entries, file types and icons are brought up to date
# by the triggers of the packages that keep them, when they are installed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrum)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Zelvo)
set(CPACK_PACKAGE_CONTACT "Zelvo support <support@zelvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "power-quality analyser downloads, charts and reports")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrum is the desktop program of the Tavik family of three-phase\npower-quality analysers: it downloads \
what the instrument logged (serial\nport, SD-card copy, Wi-Fi SD card), shows it in charts, tables, statistics\n\
and a spreadsheet, saves .hxqo files, prints, writes EN 50160 and\nGOST 32145 reports and exports text and CSV.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zelvo.example/kestrum)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pdf-viewer, network-manager")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
