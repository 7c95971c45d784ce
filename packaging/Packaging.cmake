# Install layout and the Debian package: the game in bin/, its resources and settings in
# share/lastline/ (where AppPaths looks beside the executable), a desktop entry and an icon.
# The store lives in the player's data folder, never in the install tree.
include(GNUInstallDirs)
install(TARGETS lastline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lastline/resources)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/app/settings/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lastline/settings)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lastline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon is drawn at build time; installed when it exists.
install(FILES ${CMAKE_BINARY_DIR}/resources/UI/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME lastline.png OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lastline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Last Line")
set(CPACK_PACKAGE_CONTACT "Last Line developers <dev@lastline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Casual puzzle game: draw the one missing line")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
