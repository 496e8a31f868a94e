# Sources come from globs. When a glob gains a header, Qt's automatic moc must
# run again, but in depfile mode its step only reruns when a header it has
# already seen changes. So whenever the globbed list of a target changes (the
# glob check reconfigures the build), the step's output stamp is removed,
# which makes it run on the next build.
function(tavrel_autogen_tracks_glob target)
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_globbed_sources.txt)
    string(REPLACE ";" "\n" content "${ARGN}")
    set(previous "")
    if(EXISTS ${list_file})
        file(READ ${list_file} previous)
    endif()
    if(NOT previous STREQUAL "${content}\n")
        file(WRITE ${list_file} "${content}\n")
        file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
endfunction()
