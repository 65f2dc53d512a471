# SPDX-License-Identifier: MIT
# Run by CPack on the staged Debian packages before it builds them: puts the
# copyright file and the compressed changelog into each package's
# /usr/share/doc/<package>, compresses the manual pages, and strips what
# CPack's stripping leaves (the static library's debugging information,
# the compiler's notes), as Debian's policy and its tools want.

file(STRINGS ${CPACK_IDNA_DEBIAN_DIR}/changelog top LIMIT_COUNT 1)
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
if(NOT top MATCHES "^${CPACK_DEBIAN_PACKAGE_SOURCE} \\(${version}\\) ")
    message(FATAL_ERROR "cmake/debian/changelog begins with \"${top}\", not with an entry for "
                        "${CPACK_DEBIAN_PACKAGE_SOURCE} ${version}")
endif()

function(run)
    execute_process(COMMAND ${ARGV} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGV} failed")
    endif()
endfunction()

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
    if(NOT IS_DIRECTORY ${root})
        continue()
    endif()
    string(TOUPPER ${component} upper)
    set(doc ${root}/share/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    file(MAKE_DIRECTORY ${doc})
    file(COPY ${CPACK_IDNA_DEBIAN_DIR}/copyright DESTINATION ${doc})
    file(COPY_FILE ${CPACK_IDNA_DEBIAN_DIR}/changelog ${doc}/changelog.Debian)
    run(gzip -9nf ${doc}/changelog.Debian)

    file(GLOB_RECURSE pages ${root}/share/man/*)
    foreach(page IN LISTS pages)
        if(NOT page MATCHES "\\.gz$")
            run(gzip -9nf ${page})
        endif()
    endforeach()

    set(notes --remove-section=.comment --remove-section=.note)
    file(GLOB_RECURSE archives ${root}/lib/*.a)
    foreach(archive IN LISTS archives)
        run(strip --strip-debug ${notes} --enable-deterministic-archives ${archive})
    endforeach()
    file(GLOB programs ${root}/bin/*)
    file(GLOB_RECURSE objects ${root}/lib/*.so.*)
    foreach(binary IN LISTS programs objects)
        if(NOT IS_SYMLINK ${binary})
            run(strip ${notes} ${binary})
        endif()
    endforeach()
endforeach()
