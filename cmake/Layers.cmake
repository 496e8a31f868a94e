# One static library per floor of the code. A floor links only the floors
# below it, and only its own folders (with their sub-folders) travel upwards
# as include paths, so a header of a higher floor is not found from a lower
# one and an include that goes up fails to compile.
#
# tavrel_layer(NAME FOLDERS folder... [EXCLUDE file...] [LINKS target...] [QT]):
# every .cpp and .h under the FOLDERS, EXCLUDE left out; QT runs moc.
function(tavrel_layer name)
    cmake_parse_arguments(ARG "QT" "" "FOLDERS;EXCLUDE;LINKS" ${ARGN})
    set(files "")
    set(include_folders "")
    foreach(folder ${ARG_FOLDERS})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
        list(APPEND files ${found})
        list(APPEND include_folders ${folder})
        foreach(file ${found})
            get_filename_component(file_folder ${file} DIRECTORY)
            list(APPEND include_folders ${file_folder})
        endforeach()
    endforeach()
    if(ARG_EXCLUDE)
        list(REMOVE_ITEM files ${ARG_EXCLUDE})
    endif()
    list(REMOVE_DUPLICATES include_folders)
    list(SORT files)

    add_library(${name} STATIC ${files})
    if(ARG_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        tavrel_autogen_tracks_glob(${name} ${files})
    endif()
    tavrel_warnings(${name})
    target_include_directories(${name} PUBLIC ${include_folders})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()
