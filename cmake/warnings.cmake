# SPDX-License-Identifier: MIT
# Every target of ours builds with the same warnings, and warnings are errors.
function(idna_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                           -Wsign-conversion -Wformat=2 -Wundef -Werror)
endfunction()
