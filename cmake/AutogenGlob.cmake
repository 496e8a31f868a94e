# Sources come from globs; when a glob gains a header, Qt's automatic moc
# must run again, but its own dependency tracking does not notice a file it
# has never seen. Writing the globbed list to a file (only when it changes)
# and making the autogen step depend on it closes that gap.
function(tavrel_autogen_tracks_glob target)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_globbed_sources.txt)
    string(REPLACE ";" "\n" content "${ARGN}")
    file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}\n")
    set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${list_file})
endfunction()
