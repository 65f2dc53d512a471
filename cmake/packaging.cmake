# SPDX-License-Identifier: MIT
# Packages of the installed tree, made with CPack (scripts/package makes them
# all). On Linux the Debian split: the shared library (libidna<major>), what
# a developer builds against (libidna-dev: headers, static library, CMake
# and pkg-config files) and the programs with their manual pages
# (idna-tools). On Windows one ZIP of the whole installed tree.
#
# The install rules sort what they install into the components "runtime",
# "development" and "programs"; a package holds whatever its component's
# rules install, so a new program or manual page needs no change here.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_CONTACT "idna maintainers <maintainers@idna.example.org>" CACHE STRING
    "Maintainer of the packages, as a name and an address")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_SYSTEM_NAME win64)
    else()
        set(CPACK_SYSTEM_NAME win32)
    endif()
    # idna-<version>-win32.zip holds idna-<version>-win32/{bin,include,lib}.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    # Not the licence files: each package's copyright file has them.
    set(CPACK_COMPONENTS_ALL runtime development programs)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SOURCE ${PROJECT_NAME})
    # Each package's description begins with its own synopsis line.
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
    set(idna_deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

    set(idna_about
        "The library converts internationalised host names between a Windows
code page and their ASCII-compatible (ACE) form: each label that holds a
byte of 0x80 or above becomes xn-- followed by the RFC 3492 Punycode of its
characters, and back. It resolves host names through that form.")

    set(idna_runtime_package libidna${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${idna_runtime_package})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
    # The shared library's package: its shlibs and symbols files for the
    # packages that link it, and the ldconfig trigger, which is all that
    # Debian wants run. CPack would write ldconfig calls into postinst and
    # postrm of any package whose shared objects it looks at (for its own
    # shlibs file or dpkg-shlibdeps), so it looks at none here:
    # cmake/debian/prepare.cmake makes the shlibs file, the symbols file
    # (through dpkg-gensymbols, from cmake/debian/libidna1.symbols, failing
    # on any difference) and the dependencies (through dpkg-shlibdeps) of
    # the staged library into CPACK_IDNA_CONTROL_DIR.
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_IDNA_CONTROL_DIR ${PROJECT_BINARY_DIR}/debian-control)
    set(CPACK_IDNA_SYMBOLS ${CMAKE_CURRENT_LIST_DIR}/debian/${idna_runtime_package}.symbols)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers
        ${CPACK_IDNA_CONTROL_DIR}/shlibs ${CPACK_IDNA_CONTROL_DIR}/symbols)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
        "IDNA host name conversion and Punycode - shared library
${idna_about}

This package holds the shared library.")

    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libidna-dev)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${idna_runtime_package} (= ${idna_deb_version})")
    set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
        "IDNA host name conversion and Punycode - development files
${idna_about}

This package holds the C99 and C++ headers, the static library, the CMake
package (find_package(idna)) and the pkg-config file.")

    set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME idna-tools)
    set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION net)
    # The programs link the shared library: dpkg-shlibdeps finds it at the
    # top of the build tree, but cannot know that it comes from the package
    # above.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
    set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "${idna_runtime_package} (>= ${idna_deb_version})")
    set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION
        "IDNA host name conversion and Punycode - programs
The console programs of the idna library, with their manual pages: they
convert internationalised host names between a code page and their ACE
form, and resolve them.")

    # Manual pages compressed, copyright and changelog in each package.
    set(CPACK_IDNA_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
    set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_IDNA_DEBIAN_DIR}/prepare.cmake)
endif()

include(CPack)
