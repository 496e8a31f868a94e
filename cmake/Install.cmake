# What `cmake --install` puts under the prefix: the player and tavrel-tool in
# bin/, the preset catalogue in share/tavrel-video-player/ (where an
# installed player looks for it), the desktop entry, the icon at the usual
# hicolor sizes and the AppStream metainfo. The desktop's id of the program
# is TAVREL_APPLICATION_ID; the MIME types come from install/mime-types.txt,
# which also gives the player's answer on the session bus.
include(GNUInstallDirs)

set(TAVREL_INSTALL_SOURCE_DIR ${CMAKE_SOURCE_DIR}/install)
set(TAVREL_APP_ICON_SOURCE ${CMAKE_SOURCE_DIR}/ui/icon-src/AppIcon.svg)
set(TAVREL_INSTALLED_CATALOGUE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/format.fcfg)
set(TAVREL_INSTALL_OUTPUT_DIR ${CMAKE_BINARY_DIR}/install-data)
set(TAVREL_PRODUCT_NAME "Tavrel Video Player")
set(TAVREL_ORGANIZATION "Tavrel")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVREL_INSTALL_SOURCE_DIR}/mime-types.txt)
file(STRINGS ${TAVREL_INSTALL_SOURCE_DIR}/mime-types.txt tavrel_mime_lines REGEX "^[a-z]")
set(TAVREL_DESKTOP_MIME_TYPES "")
foreach(type IN LISTS tavrel_mime_lines)
    string(STRIP "${type}" type)
    string(APPEND TAVREL_DESKTOP_MIME_TYPES "${type};")
endforeach()
# The same text for the program (semicolons separate the types).
file(WRITE ${TAVREL_GENERATED_DIR}/TavrelMimeTypes.h.new
    "#pragma once\n// Generated from install/mime-types.txt.\n#define TAVREL_MIME_TYPES \"${TAVREL_DESKTOP_MIME_TYPES}\"\n")
configure_file(${TAVREL_GENERATED_DIR}/TavrelMimeTypes.h.new ${TAVREL_GENERATED_DIR}/TavrelMimeTypes.h COPYONLY)

configure_file(${TAVREL_INSTALL_SOURCE_DIR}/tavrel-video-player.desktop.in
               ${TAVREL_INSTALL_OUTPUT_DIR}/${TAVREL_APPLICATION_ID}.desktop @ONLY)
configure_file(${TAVREL_INSTALL_SOURCE_DIR}/tavrel-video-player.metainfo.xml.in
               ${TAVREL_INSTALL_OUTPUT_DIR}/${TAVREL_APPLICATION_ID}.metainfo.xml @ONLY)

# The application icon rendered from its SVG source at the theme's sizes.
set(TAVREL_THEME_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(tavrel_theme_icons "")
foreach(size IN LISTS TAVREL_THEME_ICON_SIZES)
    set(folder ${TAVREL_INSTALL_OUTPUT_DIR}/icons/${size})
    add_custom_command(OUTPUT ${folder}/AppIcon.png
        COMMAND tavrel-icon-render theme ${TAVREL_APP_ICON_SOURCE} ${folder}/AppIcon.png ${size}
        DEPENDS ${TAVREL_APP_ICON_SOURCE} tavrel-icon-render
        COMMENT "Rendering the application icon at ${size}x${size}"
        VERBATIM)
    list(APPEND tavrel_theme_icons ${folder}/AppIcon.png)
    install(FILES ${folder}/AppIcon.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${TAVREL_APPLICATION_ID}.png)
endforeach()
add_custom_target(tavrel-theme-icons ALL DEPENDS ${tavrel_theme_icons})
install(FILES ${TAVREL_APP_ICON_SOURCE}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TAVREL_APPLICATION_ID}.svg)

install(FILES ${TAVREL_INSTALLED_CATALOGUE} DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrel-video-player)
install(FILES ${TAVREL_INSTALL_OUTPUT_DIR}/${TAVREL_APPLICATION_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TAVREL_INSTALL_OUTPUT_DIR}/${TAVREL_APPLICATION_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
