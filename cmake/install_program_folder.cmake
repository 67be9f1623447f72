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

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME tarvenor)
set(CPACK_PACKAGE_VENDOR "The Tarvenor team")
set(CPACK_PACKAGE_FILE_NAME "tarvenor-${PROJECT_VERSION}-linux-x86_64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)
set(CPACK_STRIP_FILES ON)
include(CPack)
