# The preset catalogue "format.fcfg": built from its readable source with
# tavrel-tool into the folder of the executables, where the player looks for
# it. The player depends on it, so building the player ships it; it is made
# again whenever the source or the tool changes.
set(TAVREL_CATALOGUE_SOURCE ${CMAKE_SOURCE_DIR}/media/convert/presets/format.json)
set(TAVREL_CATALOGUE_FILE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/format.fcfg)

add_custom_command(OUTPUT ${TAVREL_CATALOGUE_FILE}
    COMMAND tavrel-tool fcfg build ${TAVREL_CATALOGUE_SOURCE} ${TAVREL_CATALOGUE_FILE}
    DEPENDS ${TAVREL_CATALOGUE_SOURCE} tavrel-tool
    COMMENT "Building the preset catalogue format.fcfg"
    VERBATIM)
add_custom_target(tavrel-catalogue ALL DEPENDS ${TAVREL_CATALOGUE_FILE})
add_dependencies(tavrel-video-player tavrel-catalogue)
