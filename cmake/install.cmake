# Install rules and the Debian package: the program and the command-line client, the desktop entry,
# the icon, the AppStream metainfo and the program's "StartUp" folder. Development tools (the
# sandbox platform, the till simulator), tests and benchmarks are never installed.
include(GNUInstallDirs)

# The installed program finds its read-only data relative to its own folder, so the package works
# under any prefix (and from an unpacked package).
set(QUENBAL_DATA_DIR "${CMAKE_INSTALL_DATADIR}/quenbal")
file(RELATIVE_PATH QUENBAL_BIN_TO_DATA "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/quenbal")
configure_file(${PROJECT_SOURCE_DIR}/cmake/install_layout.h.in
               ${PROJECT_BINARY_DIR}/generated/quenbal/install_layout.h @ONLY)

set(QUENBAL_VERSION_TEXT "${PROJECT_VERSION}")
# The date of the release named by the project version; change both together.
set(QUENBAL_RELEASE_DATE "2026-12-13")

install(TARGETS talvenor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(QUENBAL_BUILD_GUI)
  install(TARGETS quenbal RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  set(desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
  set(generated_dir ${PROJECT_BINARY_DIR}/desktop)
  set(QUENBAL_DESKTOP_FILE ${generated_dir}/${QUENBAL_PROGRAM_ID}.desktop)
  set(QUENBAL_METAINFO_FILE ${generated_dir}/${QUENBAL_PROGRAM_ID}.metainfo.xml)
  configure_file(${desktop_dir}/br.com.quenbal.app.desktop.in ${QUENBAL_DESKTOP_FILE} @ONLY)
  configure_file(${desktop_dir}/br.com.quenbal.app.metainfo.xml.in ${QUENBAL_METAINFO_FILE} @ONLY)
  install(FILES ${QUENBAL_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${QUENBAL_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The hicolor PNG sizes are drawn at build time from the one SVG icon.
  set(icon_svg ${desktop_dir}/quenbal.svg)
  set(icon_pngs)
  foreach(size 16 24 32 48 64 128 256)
    set(png ${generated_dir}/icons/${size}x${size}/quenbal.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}/icons/${size}x${size}
      # A sanitised build of the helper must not fail the build over Qt's memory kept until exit.
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
              $<TARGET_FILE:quenbal-render-icon> ${icon_svg} ${size} ${png}
      DEPENDS quenbal-render-icon ${icon_svg}
      COMMENT "Drawing the ${size}x${size} application icon"
      VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(quenbal_icons ALL DEPENDS ${icon_pngs})
  install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The "StartUp" folder is copied into the user's application-data folder at every start without
  # replacing what is there. It carries the pictures the screens would otherwise download from the
  # image bucket, into the installed program's picture cache (<data>/quenbal/images/SVG).
  file(GLOB startup_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/images/*.svg)
  install(FILES ${startup_pictures} DESTINATION ${QUENBAL_DATA_DIR}/StartUp/quenbal/images/SVG)

  # The files a desktop and a software centre read must validate with the freedesktop tools.
  if(QUENBAL_BUILD_TESTS)
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
    find_program(APPSTREAMCLI appstreamcli)
    if(DESKTOP_FILE_VALIDATE)
      add_test(NAME desktop_entry_validates COMMAND ${DESKTOP_FILE_VALIDATE} ${QUENBAL_DESKTOP_FILE})
      set_tests_properties(desktop_entry_validates PROPERTIES LABELS unit)
    endif()
    if(APPSTREAMCLI)
      add_test(NAME metainfo_validates COMMAND ${APPSTREAMCLI} validate --no-net --explain ${QUENBAL_METAINFO_FILE})
      set_tests_properties(metainfo_validates PROPERTIES LABELS unit)
    endif()
  endif()
endif()

# The Debian package: `cpack -G DEB` in a Release build tree (scripts/check-package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenbal)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${QUENBAL_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUENBAL_COMPANY_NAME} <suporte@quenbal.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PIX charges for merchants, with a till bridge")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUENBAL_SITE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary on the first line; this is the extended description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A desktop program with which a merchant charges customers through PIX, the
Brazilian instant payment system, on a remote payments platform: it shows the
charge's QR code, waits for the payment and prints the receipt. A till program
can start it with a charge to make and read the outcome from a file.
.
The package also holds talvenor, a command-line client of the platform.")
# Dependencies come from the shared libraries the executables link (dpkg-shlibdeps), plus the
# font the screens are laid out with (dpkg-shlibdeps cannot see a font).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-roboto-unhinted")
include(CPack)
