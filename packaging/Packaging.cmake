# Install rules and the Debian packages (CPack). Three components, each its own package: the program,
# the presence server and the simulated Skype client.
include(GNUInstallDirs)

if(TARGET orvi)
  install(TARGETS orvi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT orvi)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvi.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT orvi)
  install(FILES ${PROJECT_SOURCE_DIR}/src/shell/icons/orvi.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT orvi)
endif()
# The bridge is the orvi package's second program, once its XMPP side is part of the build; its
# former name stays for a release as a link to it.
if(TARGET orvi AND TARGET orvi-bridge)
  install(TARGETS orvi-bridge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT orvi)
  install(FILES ${PROJECT_BINARY_DIR}/tools/bridge/orvi-xmppbridge DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT orvi)
endif()
if(TARGET presenceserver)
  install(TARGETS presenceserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT presenceserver)
  # A system service, installed but not enabled: nothing in the package enables or starts it.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvi-presenceserver.service DESTINATION lib/systemd/system
          COMPONENT presenceserver)
endif()
install(TARGETS skypesim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT skypesim)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/skypesim/scenarios/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvi-skypesim/scenarios COMPONENT skypesim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvi)
set(CPACK_PACKAGE_VENDOR "Orvi")
set(CPACK_PACKAGE_CONTACT "Orvi developers <orvi@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Packages install under /usr, whatever prefix a developer's build folder uses.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL skypesim)
foreach(component orvi presenceserver)
  if(TARGET ${component})
    list(APPEND CPACK_COMPONENTS_ALL ${component})
  endif()
endforeach()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The Qt 6, GLib and other run-time libraries, by name, from what the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_ORVI_PACKAGE_NAME orvi)
# Qt loads the SVG icon engine and image plugin at run time; dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_ORVI_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_ORVI_DESCRIPTION "Companion tray program for the Skype desktop client
Publishes the Skype status to a presence web server, answers messages and calls, forwards calls, and
lets two users browse the web together.")
set(CPACK_DEBIAN_PRESENCESERVER_PACKAGE_NAME orvi-presenceserver)
# Qt loads its SQL drivers at run time: SQLite is the default store, PostgreSQL the one for several servers.
set(CPACK_DEBIAN_PRESENCESERVER_PACKAGE_DEPENDS libqt6sql6-sqlite)
set(CPACK_DEBIAN_PRESENCESERVER_PACKAGE_SUGGESTS libqt6sql6-psql)
set(CPACK_DEBIAN_PRESENCESERVER_DESCRIPTION
    "Presence web server for Orvi\nKeeps each user's latest status and shows it as JSON and as a badge.")
set(CPACK_DEBIAN_SKYPESIM_PACKAGE_NAME orvi-skypesim)
set(CPACK_DEBIAN_SKYPESIM_DESCRIPTION
    "Simulated Skype client for Orvi\nSpeaks the Skype desktop API on the D-Bus session bus, for tests and demos.")

include(CPack)
