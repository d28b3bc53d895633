# Installers. Included by the top CMakeLists.txt once the program's target exists.
#
# Linux: install() rules for the program, its desktop entry, icons, AppStream metainfo and
# manual page (`cmake --install` lays them out under any prefix), and CPack's DEB generator
# for quillora_<version>_amd64.deb (`cmake --build --preset default --target package`).
# Windows: the setup program <product>-<version>-setup.exe, made by NSIS from
# packaging/windows/setup.nsi.

set(QUILLORA_PUBLISHER "The Quillora developers" CACHE STRING
    "Publisher shown by the installers (package maintainer, list of programs)")
set(QUILLORA_PACKAGE_CONTACT "packages@quillora.app" CACHE STRING
    "Mail address of the Debian package's maintainer")
# Microsoft's published address of the WebView2 runtime's bootstrapper (the "Evergreen
# Bootstrapper"). Tests build a setup program that fetches it from a local service instead.
set(QUILLORA_WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
    CACHE STRING "Address from which the Windows setup program downloads the WebView2 bootstrapper")
# The program setup runs from that address is checked first: its Authenticode signature must
# be valid and its signer's name this one. Tests sign a stand-in with a certificate of their own
# and name that certificate here.
set(QUILLORA_WEBVIEW2_BOOTSTRAPPER_SIGNER "Microsoft Corporation"
    CACHE STRING "Signer name the downloaded WebView2 bootstrapper's signature must carry")
# A command that signs a Windows program in place, its path appended as the last argument (for
# example "osslsigncode-sign.sh" or "signtool sign /a /fd sha256"). Empty: nothing is signed.
set(QUILLORA_WINDOWS_SIGN_COMMAND "" CACHE STRING
    "Command that signs the setup program and its uninstaller; the file's path is appended")
set(QUILLORA_HELP_URL "https://quillora.app/help" CACHE STRING
    "Help address shown in the Windows list of programs")
set(QUILLORA_ABOUT_URL "https://quillora.app/" CACHE STRING
    "Product address shown in the Windows list of programs")

set(QUILLORA_PACKAGE_SUMMARY "Desktop client for the Quillora service")
set(linux_dir "${PROJECT_SOURCE_DIR}/packaging/linux")

if(QUILLORA_PLATFORM STREQUAL "gtk")
  include(GNUInstallDirs)
  set(id "${QUILLORA_IDENTIFIER}")
  set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/quillora")

  install(TARGETS quillora RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${linux_dir}/${id}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${linux_dir}/${id}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  # The hicolor theme's sizes of the icon set in icons/.
  foreach(pair "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 size)
    install(FILES "${PROJECT_SOURCE_DIR}/icons/${file}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps" RENAME "${id}.png")
  endforeach()

  # Debian policy: manual pages and changelogs are compressed with gzip -9n (no name, no
  # time stamp, so the package builds byte for byte the same).
  set(compressed "${PROJECT_BINARY_DIR}/packaging")
  foreach(pair "quillora.1=quillora.1.gz" "changelog=changelog.gz")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(
      OUTPUT "${compressed}/${target}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${compressed}"
      COMMAND sh -c "gzip -9n -c '${linux_dir}/${source}' > '${compressed}/${target}'"
      DEPENDS "${linux_dir}/${source}"
      COMMENT "Compressing ${source}"
      VERBATIM)
    list(APPEND compressed_files "${compressed}/${target}")
  endforeach()
  add_custom_target(quillora_package_files ALL DEPENDS ${compressed_files})
  install(FILES "${compressed}/quillora.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${compressed}/changelog.gz" "${linux_dir}/copyright" DESTINATION "${doc_dir}")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME quillora)
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_VENDOR "${QUILLORA_PUBLISHER}")
  set(CPACK_PACKAGE_CONTACT "${QUILLORA_PUBLISHER} <${QUILLORA_PACKAGE_CONTACT}>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUILLORA_PACKAGE_SUMMARY}")
  # The package's long description, in lines of at most 80 characters.
  string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quillora shows the hosted Quillora service in a window of its own, with the"
    "system web view (WebKitGTK). You stay signed in across launches, and links"
    "that the service opens in a new tab open in your default browser.")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillora.app/")
  # Dependencies come from the program's own libraries, through dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endif()

if(QUILLORA_PLATFORM STREQUAL "win")
  find_program(QUILLORA_MAKENSIS makensis)
endif()
if(QUILLORA_PLATFORM STREQUAL "win" AND NOT QUILLORA_MAKENSIS)
  message(WARNING "makensis (Debian's nsis) is missing: no setup program; run scripts/setup")
elseif(QUILLORA_PLATFORM STREQUAL "win")
  include("${PROJECT_SOURCE_DIR}/cmake/bootstrapper_address.cmake")
  set(QUILLORA_SETUP_PROGRAM "${PROJECT_BINARY_DIR}/${QUILLORA_PRODUCT_NAME}.exe")
  set(QUILLORA_SETUP_FILE "${PROJECT_BINARY_DIR}/${QUILLORA_PRODUCT_NAME}-${PROJECT_VERSION}-setup.exe")
  set(settings "${PROJECT_BINARY_DIR}/packaging/setup_settings.nsh")
  set(script "${PROJECT_SOURCE_DIR}/packaging/windows/setup.nsi")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/setup_settings.nsh.in" "${settings}" @ONLY)
  add_custom_command(
    OUTPUT "${QUILLORA_SETUP_FILE}"
    COMMAND "${QUILLORA_MAKENSIS}" -V2 -WX "-DSETTINGS=${settings}" "${script}"
    DEPENDS quillora "${script}" "${settings}" "${PROJECT_SOURCE_DIR}/icons/icon.ico"
    COMMENT "Making the setup program ${QUILLORA_PRODUCT_NAME}-${PROJECT_VERSION}-setup.exe"
    VERBATIM)
  add_custom_target(quillora_setup ALL DEPENDS "${QUILLORA_SETUP_FILE}")
endif()
