# Install rules of the system-wide package, the component "system", which a plain install leaves
# out: CPack's DEB generator packs it as tarvenor_<version>_amd64.deb, laid out under /usr.
#   /usr/lib/tarvenor/   the program folder, read-only, with the marker that makes each player's
#                        things go to the player's own folder
#   /usr/games/          tarvenor and tarvenor-use-mame, links into the program folder
#   /usr/share/          the menu entry, the metainfo, the icons, the manual pages, the copyright
#                        and the changelog
set(system_lib lib/tarvenor)
set(system_share ${CMAKE_BINARY_DIR}/system-package)
file(MAKE_DIRECTORY ${system_share})

install(TARGETS tarvenor tarvenor-rom-scan tarvenor-snapshot-reader tarvenor-log-keeper
        cps2mame-mame tarvenor-langcheck
        RUNTIME DESTINATION ${system_lib} COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${installed_languages} DESTINATION ${system_lib}/lang COMPONENT system
        EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/assets/pictures/404.gif DESTINATION ${system_lib}/snaps
        COMPONENT system EXCLUDE_FROM_ALL)
# The settings each player's folder starts with.
install(FILES ${CMAKE_SOURCE_DIR}/assets/tarvenor.cfg DESTINATION ${system_lib} COMPONENT system
        EXCLUDE_FROM_ALL)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/use-mame.sh DESTINATION ${system_lib}
        COMPONENT system EXCLUDE_FROM_ALL)
file(WRITE ${system_share}/system-install
     "This Tarvenor is installed for every user of the machine. Each player's settings, "
     "previews, ROM sets and emulator are in the player's own folder, "
     "$XDG_DATA_HOME/tarvenor (~/.local/share/tarvenor by default).\n")
install(FILES ${system_share}/system-install DESTINATION ${system_lib} COMPONENT system
        EXCLUDE_FROM_ALL)

# The commands, as relative links, so that the package can be unpacked anywhere to be looked at.
foreach(link IN ITEMS "tarvenor:tarvenor" "tarvenor-use-mame:use-mame.sh")
    string(REPLACE ":" ";" parts ${link})
    list(GET parts 0 name)
    list(GET parts 1 target)
    file(CREATE_LINK ../lib/tarvenor/${target} ${system_share}/${name} SYMBOLIC)
    install(FILES ${system_share}/${name} DESTINATION games COMPONENT system EXCLUDE_FROM_ALL)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.example.tarvenor.desktop
        DESTINATION share/applications COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.example.tarvenor.metainfo.xml
        DESTINATION share/metainfo COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/icons/ DESTINATION share/icons COMPONENT system
        EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION share/doc/tarvenor
        COMPONENT system EXCLUDE_FROM_ALL)

# The changelog and the manual pages, compressed as Debian wants them: gzip -9n keeps no name and
# no time, so the same sources give the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(page IN ITEMS changelog tarvenor.6 tarvenor-use-mame.6)
    set(source ${CMAKE_SOURCE_DIR}/packaging/debian/${page})
    if(page STREQUAL "changelog")
        set(source ${source}.in)
    endif()
    configure_file(${source} ${system_share}/${page} @ONLY)
    execute_process(COMMAND ${GZIP_PROGRAM} -9nf ${system_share}/${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${system_share}/changelog.gz DESTINATION share/doc/tarvenor COMPONENT system
        EXCLUDE_FROM_ALL)
install(FILES ${system_share}/tarvenor.6.gz ${system_share}/tarvenor-use-mame.6.gz
        DESTINATION share/man/man6 COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION share/lintian/overrides RENAME tarvenor COMPONENT system EXCLUDE_FROM_ALL)
