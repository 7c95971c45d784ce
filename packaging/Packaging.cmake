# Install layout and the Debian package: the game in games/ (the Debian place for a game's
# binary), its resources and settings in share/lastline/ (where AppPaths looks beside the
# executable), a desktop entry, an icon, and in share/doc/lastline/ the copyright file with
# every licence and the changelog. The store lives in the player's data folder, never in the
# install tree.
include(GNUInstallDirs)
set(LASTLINE_INSTALL_BINDIR games CACHE STRING "Where the game's binary is installed, relative to the prefix")

install(TARGETS lastline RUNTIME DESTINATION ${LASTLINE_INSTALL_BINDIR})
# The backend modules beside it, where the game looks (../lib/games/lastline from its folder).
get_property(lastline_modules GLOBAL PROPERTY LASTLINE_MODULES)
install(TARGETS ${lastline_modules} LIBRARY DESTINATION ${LASTLINE_MODULE_SUBDIR})
# The level contact sheet and the interface art's sheet are for review, not for players; the
# stamp only tells the build the levels are fresh.
set(resource_excludes PATTERN "ContactSheet.png" EXCLUDE PATTERN "_sheet.png" EXCLUDE PATTERN "*.stamp" EXCLUDE)
# The system's face when it is there (the package depends on fonts-comfortaa); otherwise the
# build's copy, with its licence beside it.
set(LASTLINE_SYSTEM_FONT /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
if(LASTLINE_FONT STREQUAL LASTLINE_SYSTEM_FONT)
  list(APPEND resource_excludes PATTERN "Font" EXCLUDE)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/licenses/Comfortaa-OFL.txt
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lastline/resources/Font RENAME OFL.txt)
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lastline/resources
        ${resource_excludes})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/app/settings/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lastline/settings)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lastline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon is drawn at build time; installed when it exists.
install(FILES ${CMAKE_BINARY_DIR}/resources/UI/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME lastline.png OPTIONAL)

# Documentation: the copyright file, the changelog and the manual page, compressed as Debian
# wants them.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/lastline.6.gz
  COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/lastline.6 > ${CMAKE_BINARY_DIR}/packaging/lastline.6.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/lastline.6)
add_custom_target(lastline_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  ${CMAKE_BINARY_DIR}/packaging/lastline.6.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/lastline.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lastline)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lastline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Last Line")
set(CPACK_PACKAGE_CONTACT "Last Line developers <dev@lastline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual puzzle game: draw the one missing line")
# The body; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Each of the 165 levels shows a picture with one part missing.
 Draw that part in a single stroke with the mouse or a finger: a stroke
 that stays on the missing part and has about its length finishes the
 picture. Hints show the way, and the game remembers the level reached.
 Sound effects, music and vibration can each be switched off.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(LASTLINE_FONT STREQUAL LASTLINE_SYSTEM_FONT)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-comfortaa)
endif()
# A stripped binary in the package; its debug symbols in a separate lastline-dbgsym package
# (CPack strips what it splits off, so the files are not stripped before).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Removal takes every user's reminder timers and autostart entry with it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
