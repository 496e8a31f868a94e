# Warnings for the project's own targets. The CI turns TAVREL_WERROR on so a
# new warning fails the build there; people's own builds keep it off so that a
# newer compiler's warnings do not stop them.
option(TAVREL_WERROR "Treat compiler warnings as errors" OFF)

function(tavrel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(TAVREL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
