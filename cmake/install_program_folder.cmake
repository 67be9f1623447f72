# Install rules: `cmake --install BUILD --prefix DIR` lays out the portable program folder in DIR,
# and CPack packs the same folder as tarvenor-<version>-linux-x86_64.tar.gz.
install(TARGETS tarvenor tarvenor-rom-scan tarvenor-snapshot-reader tarvenor-log-keeper cps2mame-mame
    tarvenor-langcheck RUNTIME DESTINATION .)
file(GLOB installed_languages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/*.dat)
install(FILES ${installed_languages} DESTINATION lang)
install(FILES ${CMAKE_SOURCE_DIR}/assets/pictures/404.gif DESTINATION snaps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/README.txt DESTINATION . RENAME README)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/install-menu-entry.sh
                 ${CMAKE_SOURCE_DIR}/packaging/use-mame.sh
         DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.example.tarvenor.desktop
              ${CMAKE_SOURCE_DIR}/packaging/org.example.tarvenor.metainfo.xml
        DESTINATION desktop)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/icons/ DESTINATION desktop/icons)
# The default settings only where there are none: an existing file is the user's data.
install(CODE "
    set(settings \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/tarvenor.cfg\")
    if(EXISTS \"\${settings}\" OR IS_SYMLINK \"\${settings}\")
        message(STATUS \"Kept: \${settings}\")
    else()
        file(INSTALL \"${CMAKE_SOURCE_DIR}/assets/tarvenor.cfg\"
             DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
    endif()
")

include(${CMAKE_CURRENT_LIST_DIR}/install_system_package.cmake)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_NAME tarvenor)
set(CPACK_PACKAGE_VENDOR "The Tarvenor team")
set(CPACK_PACKAGE_FILE_NAME "tarvenor-${PROJECT_VERSION}-linux-x86_64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The Tarvenor team <team@tarvenor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher for the CPS-2 arcade emulator cps2mame")
# The package: the "system" component alone; its settings are in cmake/tarvenor_cpack.cmake,
# which CPack reads for each generator.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/tarvenor_cpack.cmake)
# The synopsis comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; CPack indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvenor shows 101 CPS-2 arcade games with a preview of each. Pick a game,
set the video and joystick options, and start the emulator cps2mame.exe
with them: a Windows cps2mame.exe through Wine, or Debian's MAME through an
adapter. It is driven by keyboard, mouse or gamepad.

Each player's settings, previews, ROM sets and emulator are kept in the
player's own folder, ~/.local/share/tarvenor.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL is loaded at run time, for pads, and the fonts give the windows their designed look:
# neither is a library the programs link, and the launcher works without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "mame, libsdl2-2.0-0, fonts-liberation2, fonts-comic-neue, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarvenor.example/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
