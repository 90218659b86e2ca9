# What `cmake --install` puts in the prefix: the programs, and with the desktop program its menu
# entry, icon and AppStream metainfo; `cpack -G DEB` packs the same tree. Included at the end of
# the top-level CMakeLists.txt, when every program target exists (or, by choice, does not).
include(GNUInstallDirs)

set(ZARVEX_APP_ID org.zarvex.Zarvex)
set(zarvex_packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(zarvex_packaging_build ${PROJECT_BINARY_DIR}/packaging)

# Only the programs this build defines: a build without the GUI still installs the terminal
# client. The stand-in comes along so the demo runs from an installed tree too.
foreach(program zarvex zarvex-cli zarvex-standin)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The menu entry, icon and metainfo describe the desktop program, so they come only with it.
if(TARGET zarvex)
  set(icon_svg ${zarvex_packaging_source}/${ZARVEX_APP_ID}.svg)
  set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${zarvex_packaging_source}/${ZARVEX_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${icon_svg} DESTINATION ${icons}/scalable/apps)

  # Menus and panels that cannot draw SVG pick a PNG of the size they show; each is drawn from
  # the one SVG, so no picture is kept twice in the sources.
  find_program(ZARVEX_RSVG_CONVERT rsvg-convert)
  if(NOT ZARVEX_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian librsvg2-bin) draws the program's icons: run "
                        "scripts/install-deps.sh, or configure with -DZARVEX_GUI=OFF")
  endif()
  set(icon_pngs)
  foreach(size 16 22 24 32 48 64 128 256)
    set(folder ${zarvex_packaging_build}/icons/${size}x${size})
    set(png ${folder}/${ZARVEX_APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${ZARVEX_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_svg}
      DEPENDS ${icon_svg}
      COMMENT "Drawing the ${size}x${size} icon"
      VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${icons}/${size}x${size}/apps)
  endforeach()
  add_custom_target(zarvex_icons ALL DEPENDS ${icon_pngs})
  # A build of the program alone (scripts/build.sh with ZARVEX_TARGETS) must leave the icons
  # ready for the install step.
  add_dependencies(zarvex zarvex_icons)

  # The release date is that of the commit built, so the same sources give the same file;
  # without git, the build's date (SOURCE_DATE_EPOCH, where set, fixes it).
  set(ZARVEX_RELEASE_DATE "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} log -1 --format=%cs
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE ZARVEX_RELEASE_DATE
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  if(NOT ZARVEX_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
    string(TIMESTAMP ZARVEX_RELEASE_DATE "%Y-%m-%d" UTC)
  endif()
  configure_file(${zarvex_packaging_source}/${ZARVEX_APP_ID}.metainfo.xml.in
                 ${zarvex_packaging_build}/${ZARVEX_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${zarvex_packaging_build}/${ZARVEX_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package: `cpack -G DEB` in the build folder. dpkg-shlibdeps (dpkg-dev) works out
# Depends from the libraries the programs link, so the list follows the build.
set(ZARVEX_PACKAGE_MAINTAINER "Zarvex developers <developers@zarvex.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarvex developers")
set(CPACK_PACKAGE_CONTACT ${ZARVEX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download songs from QQ Music to your disk")
if(TARGET zarvex)
  string(CONCAT zarvex_package_holds
         "The package holds the desktop program zarvex, the terminal client\n"
         "zarvex-cli, and zarvex-standin, a local stand-in of the service for\n"
         "trying the program offline.")
else()
  string(CONCAT zarvex_package_holds
         "The package holds the terminal client zarvex-cli and zarvex-standin, a\n"
         "local stand-in of the service for trying the client offline.")
endif()
# One line of the control file per line here: Debian wants them shorter than 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Zarvex downloads the songs you can stream on QQ Music: sign in with a QQ\n"
       "account, search the catalogue or open your playlists, pick a song and a\n"
       "quality (128k MP3, 320k MP3, APE or FLAC), and it fetches the file over\n"
       "several connections at once, with the lyrics beside it.\n"
       "\n"
       "${zarvex_package_holds}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZARVEX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zarvex.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# TLS answers are checked against the system's certificate store; the terminal client opens
# addresses with xdg-open. Neither is a linked library, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, xdg-utils")
include(CPack)
