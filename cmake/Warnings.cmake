# Warnings for the project's own targets.
function(tavrel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
