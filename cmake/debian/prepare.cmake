# SPDX-License-Identifier: MIT
# Run by CPack on the staged Debian packages before it builds them: puts the
# copyright file and the compressed changelog into each package's
# /usr/share/doc/<package>, compresses the manual pages, and strips what
# CPack's stripping leaves (the static library's debugging information,
# the compiler's notes), as Debian's policy and its tools want. For the
# shared library's package it makes the control files that CPack is kept
# from making (cmake/packaging.cmake): shlibs, symbols and the
# dependencies.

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

# The shlibs and symbols files of the shared library's package (staged in
# package_root, its files among objects) and its dependencies, which go
# into CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS.
function(control_files_of_library package_root objects)
    set(library)
    foreach(object IN LISTS objects)
        if(NOT IS_SYMLINK ${object})
            list(APPEND library ${object})
        endif()
    endforeach()
    list(LENGTH library count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "the runtime package holds ${count} shared libraries, not one: ${library}")
    endif()
    set(package ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME})
    set(dir ${CPACK_IDNA_CONTROL_DIR})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir}/debian)

    execute_process(COMMAND readelf -d ${library} OUTPUT_VARIABLE dynamic)
    if(NOT dynamic MATCHES "Library soname: \\[([^]]+)\\.so\\.([0-9]+)\\]")
        message(FATAL_ERROR "${library} has no SONAME lib<name>.so.<major>")
    endif()
    file(WRITE ${dir}/shlibs "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${package} (>= ${CPACK_PACKAGE_VERSION})\n")

    # dpkg-gensymbols -c4: any export missing from the list, or listed but
    # missing, fails the build with the difference.
    execute_process(COMMAND dpkg-gensymbols -p${package} -v${version} -P${package_root}
                            -e${library} -I${CPACK_IDNA_SYMBOLS} -O${dir}/symbols -c4
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the exports of ${library} differ from ${CPACK_IDNA_SYMBOLS} (above)")
    endif()

    # dpkg-shlibdeps wants a debian/control, even an empty one.
    file(TOUCH ${dir}/debian/control)
    execute_process(COMMAND dpkg-shlibdeps -O ${library} WORKING_DIRECTORY ${dir}
                    OUTPUT_VARIABLE depends RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=([^\n]+)")
        message(FATAL_ERROR "dpkg-shlibdeps ${library} failed: ${depends}")
    endif()
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}" PARENT_SCOPE)
    file(REMOVE_RECURSE ${dir}/debian)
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

    if(component STREQUAL "runtime")
        control_files_of_library(${CPACK_TEMPORARY_DIRECTORY}/${component} "${objects}")
    endif()
endforeach()
