# SPDX-License-Identifier: MIT
# Every target of ours builds with the same warnings. IDNA_WERROR makes them
# errors: on in the presets the project's own checks build, off by default,
# so that a rebuild with a newer compiler, which may warn of more, still
# builds.
option(IDNA_WERROR "Treat compiler warnings as errors" OFF)
function(idna_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                           -Wsign-conversion -Wformat=2 -Wundef)
    if(IDNA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
