# `cmake --install build --prefix P`: the program and its own libraries in
# P/lib/kestrum (P/bin/kestrum is a relative link to it); its data, the same on
# every machine, in P/share/kestrum (the catalogues, the report templates, the
# demonstration files, and the manuals, readmes and licences Help opens: the
# program reads them, so they are data); P/share/doc/kestrum holds links to
# those documents, the changelog and the copyright file; the system's
# configuration in /etc/kestrum (P/etc/kestrum for a prefix other than /usr);
# the manual pages, English and German; and the desktop's pieces: the entry,
# the description of the measurement files, the icons and the AppStream
# metainfo. The program finds its data and documents there from its own
# folder (ks::RunningProgramLayout). `cpack -G DEB` in the build folder packs
# the same for /usr, reproducibly: every date in the package is the time of
# the last commit (SOURCE_DATE_EPOCH, dist/package_dates.cmake).
# Every folder the install makes is 0755, whatever the umask of whoever
# installs or packs: the package's bytes never depend on it.
set(KESTRUM_FOLDER_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KESTRUM_FOLDER_PERMISSIONS})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${KESTRUM_FOLDER_PERMISSIONS})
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

# Help's documents: the manuals, licences and readmes the build put beside the
# program. They stay where a slim system (one without share/doc) keeps them
# too; the documentation folder links to each, so they show there as well.
install(DIRECTORY ${KESTRUM_BIN_DIR}/manuals ${KESTRUM_BIN_DIR}/license DESTINATION ${data_dir})
install(FILES ${KESTRUM_READMES} DESTINATION ${data_dir})
install(CODE "
  set(data \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${data_dir}\")
  set(docs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${doc_dir}\")
  file(GLOB_RECURSE documents RELATIVE \"\${data}\" \"\${data}/manuals/*\" \"\${data}/license/*\"
       \"\${data}/Readme*.txt\")
  file(RELATIVE_PATH up \"\${docs}\" \"\${data}\")
  foreach(document IN LISTS documents)
    get_filename_component(folder \"\${document}\" DIRECTORY)
    set(back)
    if(folder)
      set(back ../)
    endif()
    # The folders made here, each 0755 as the install's own are.
    set(made)
    set(up_to \"\${docs}/\${folder}\")
    while(NOT EXISTS \"\${up_to}\")
      list(APPEND made \"\${up_to}\")
      get_filename_component(up_to \"\${up_to}\" DIRECTORY)
    endwhile()
    file(MAKE_DIRECTORY \"\${docs}/\${folder}\")
    if(made)
      file(CHMOD \${made} DIRECTORY_PERMISSIONS ${KESTRUM_FOLDER_PERMISSIONS})
    endif()
    message(STATUS \"Linking: \${docs}/\${document}\")
    file(CREATE_LINK \"\${back}\${up}/\${document}\" \"\${docs}/\${document}\" SYMBOLIC)
  endforeach()")
install(FILES ${KESTRUM_CHANGELOG} ${KESTRUM_COPYRIGHT} DESTINATION ${doc_dir})
install(FILES ${KESTRUM_MAN_PAGE} DESTINATION share/man/man1)
install(FILES ${KESTRUM_MAN_PAGE_DE} DESTINATION share/man/de/man1 RENAME kestrum.1.gz)

# The system's configuration: the record database's disk configuration, whose
# lines are all comments until an administrator chooses a disk. The
# file-system hierarchy keeps /usr's configuration in /etc, and another
# prefix's in PREFIX/etc (as the program looks for it, ks::DiskConfigurationCandidates).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(etc /etc)
  else()
    set(etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  file(INSTALL DESTINATION \"\${etc}/${KESTRUM_INSTALL_CONFIG_SUBDIR}\" TYPE FILE
       FILES \"${CMAKE_CURRENT_SOURCE_DIR}/config.stxxl\")")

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
# The install rules see the prefix /usr (not the staging folder) and put the
# configuration in /etc; dpkg keeps it as a conffile, an administrator's
# changes survive an upgrade and go with a purge.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A rebuild of the same version is a new revision of the package.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KESTRUM_PACKAGE_REVISION})
# Every date in the package is the time of the last commit, so two packagings
# of one build give the same bytes.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/package_dates.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/package_dates.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/package_dates.cmake)
# cpack counts a link as the file it leads to in Installed-Size; the package
# is settled once made.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/package_settle.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/package_settle.cmake @ONLY)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/package_settle.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zelvo.example/kestrum)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pdf-viewer, network-manager")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
