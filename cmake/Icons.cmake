# The icon set: hand-written SVG sources in ui/icon-src, listed with their
# display sizes in ui/icon-src/sizes.txt, rendered at build time to NAME.png
# and NAME@2x.png (Qt picks the @2x file on high-density screens) and
# compiled into the object library tavrel_icons under the resource prefix
# "/icon". A target gets the same resources with
#     tavrel_add_icon_resources(<target>)
# which also gives it IconSizeTable.h and TAVREL_ICON_TABLE (the table's path).
set(TAVREL_ICON_SOURCE_DIR ${CMAKE_SOURCE_DIR}/ui/icon-src)
set(TAVREL_ICON_TABLE ${TAVREL_ICON_SOURCE_DIR}/sizes.txt)
set(TAVREL_ICON_OUTPUT_DIR ${CMAKE_BINARY_DIR}/icons)

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVREL_ICON_TABLE})
file(GLOB tavrel_unlisted_svgs CONFIGURE_DEPENDS ${TAVREL_ICON_SOURCE_DIR}/*.svg)
# Only entry lines: comments may hold characters that CMake lists split on.
file(STRINGS ${TAVREL_ICON_TABLE} tavrel_icon_lines REGEX "^[ \t]*[^# \t]")
set(TAVREL_ICON_FILES "")
foreach(line IN LISTS tavrel_icon_lines)
    string(STRIP "${line}" line)
    if(NOT line MATCHES "^([A-Za-z0-9_]+)[ \t]+([0-9]+)[ \t]+([0-9]+)[ \t]+(dark|light)$")
        message(FATAL_ERROR "${TAVREL_ICON_TABLE}: expected NAME WIDTH HEIGHT dark|light, got \"${line}\"")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(width ${CMAKE_MATCH_2})
    set(height ${CMAKE_MATCH_3})
    set(svg ${TAVREL_ICON_SOURCE_DIR}/${name}.svg)
    if(NOT EXISTS ${svg})
        message(FATAL_ERROR "${TAVREL_ICON_TABLE} lists ${name}, but ${svg} does not exist")
    endif()
    list(REMOVE_ITEM tavrel_unlisted_svgs ${svg})
    set(outputs ${TAVREL_ICON_OUTPUT_DIR}/${name}.png ${TAVREL_ICON_OUTPUT_DIR}/${name}@2x.png)
    # The size is part of the command, so a changed size re-renders the icon.
    add_custom_command(OUTPUT ${outputs}
        COMMAND tavrel-icon-render render ${svg} ${TAVREL_ICON_OUTPUT_DIR} ${width} ${height}
        DEPENDS ${svg} tavrel-icon-render
        COMMENT "Rendering icon ${name} (${width}x${height} and 2x)"
        VERBATIM)
    list(APPEND TAVREL_ICON_FILES ${outputs})
endforeach()
if(tavrel_unlisted_svgs)
    message(FATAL_ERROR "icon sources without a size in ${TAVREL_ICON_TABLE}: ${tavrel_unlisted_svgs}")
endif()

add_library(tavrel_icons OBJECT)
target_link_libraries(tavrel_icons PRIVATE Qt6::Core)
qt_add_resources(tavrel_icons tavrel_icons
    PREFIX "/icon"
    BASE ${TAVREL_ICON_OUTPUT_DIR}
    FILES ${TAVREL_ICON_FILES})
target_include_directories(tavrel_icons INTERFACE ${CMAKE_SOURCE_DIR}/tools/iconrender)
target_compile_definitions(tavrel_icons INTERFACE TAVREL_ICON_TABLE="${TAVREL_ICON_TABLE}")

# Linking the object files themselves (not an archive) keeps the resource's
# static registration in every program that uses it.
function(tavrel_add_icon_resources target)
    target_link_libraries(${target} PRIVATE tavrel_icons)
endfunction()

# Review picture of the whole set, kept in the repository: build the target
# tavrel-icon-sheet after changing an icon and commit docs/icons.png.
add_custom_target(tavrel-icon-sheet
    COMMAND tavrel-icon-render sheet ${TAVREL_ICON_TABLE} ${TAVREL_ICON_SOURCE_DIR}
            ${CMAKE_SOURCE_DIR}/docs/icons.png
    DEPENDS ${TAVREL_ICON_TABLE} tavrel-icon-render
    COMMENT "Drawing docs/icons.png"
    VERBATIM)
