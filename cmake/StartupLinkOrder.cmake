# The dynamic linker resolves each symbol by asking every loaded library in
# load order until one defines it. Qt and FFmpeg bring some 210 libraries, and
# the ones that most symbols resolve to (the C library, Qt Core, libcrypto,
# libepoxy...) come late in that order: the program took about 135 ms from
# exec to main(), half of it in these lookups. Naming those libraries first
# among the program's own needed libraries puts them at the front of the
# order: about 100 ms. Which library defines a symbol does not change, except
# for C++ template and type information copies present in several libraries,
# which are the same code.
#
# The names, most looked-up first, come from `bench/link_order.py` on Debian
# 12 (run it again after a change of Qt, FFmpeg or SDL; it also lists the
# bindings an order would change, and may order the tail a little otherwise). Where a C symbol is defined twice
# (libm and libc, libblas and liblapack) the two keep their relative order.
# Only a library that the program's libraries load anyway (as ldd lists
# them) is named; any other name is skipped.
set(TAVREL_STARTUP_LIBRARIES
    libQt6Core.so.6 libm.so.6 libc.so.6 libQt6Gui.so.6 libepoxy.so.0 libcrypto.so.3 libstdc++.so.6
    libQt6Quick.so.6 libQt6Qml.so.6 libglib-2.0.so.0 libblas.so.3 liblapack.so.3 libsrt-gnutls.so.1.5
    libavutil.so.57 libgio-2.0.so.0 libicuuc.so.72 libgnutls.so.30 libasound.so.2 libnettle.so.8 libflite.so.1
    libmbedcrypto.so.7 libdbus-1.so.3 librubberband.so.2 libcodec2.so.1.0 libunistring.so.2 libX11.so.6
    libpango-1.0.so.0 libgobject-2.0.so.0 libsphinxbase.so.3 libcairo.so.2 libharfbuzz.so.0
    libflite_cmu_us_slt.so.1 libflite_cmu_us_rms.so.1 libflite_cmu_us_awb.so.1 libplacebo.so.208
    libQt6DBus.so.6 libpng16.so.16 liblcms2.so.2 libpulse.so.0 libvulkan.so.1)

# Links the libraries above first into target, which must link the given
# imported targets and pkg-config library paths (whose dependencies ldd lists).
function(tavrel_startup_link_order target)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CROSSCOMPILING)
        return()
    endif()
    find_program(TAVREL_LDD ldd)
    if(NOT TAVREL_LDD)
        return()
    endif()
    set(paths)
    foreach(item IN LISTS ARGN)
        if(TARGET ${item})
            get_target_property(location ${item} LOCATION)
            if(location)
                list(APPEND paths ${location})
            endif()
        elseif(EXISTS ${item})
            list(APPEND paths ${item})
        endif()
    endforeach()
    set(listing)
    foreach(path IN LISTS paths)
        execute_process(COMMAND ${TAVREL_LDD} ${path} OUTPUT_VARIABLE listed ERROR_QUIET RESULT_VARIABLE failed)
        if(failed)
            message(WARNING "${target}: ldd could not list ${path}; the libraries it needs are not linked first")
        else()
            string(APPEND listing "${listed}")
        endif()
    endforeach()
    set(found)
    foreach(name IN LISTS TAVREL_STARTUP_LIBRARIES)
        string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${name}")
        # Named only where the linker finds the same library by name: one
        # found elsewhere (a path of its own) is left where it is.
        if(listing MATCHES "[\t ]${pattern} => (/[^ \t\n]+)")
            get_filename_component(loaded "${CMAKE_MATCH_1}" REALPATH)
            execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name} OUTPUT_VARIABLE linked
                            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            get_filename_component(linked "${linked}" REALPATH)
            if(linked STREQUAL loaded)
                list(APPEND found "-l:${name}")
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES found)
    list(LENGTH found count)
    message(STATUS "${target}: ${count} libraries linked first for a faster start")
    # Before everything else the target links, and kept even where the
    # program calls nothing of theirs. By name, as the linker finds them: a
    # path would become a file the build depends on, gone after an upgrade.
    target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" ${found} "-Wl,--pop-state")
endfunction()
