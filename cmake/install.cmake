# SPDX-License-Identifier: MIT
include(CMakePackageConfigHelpers)
# The shared library is the component "runtime", everything a developer
# builds with is "development" (cmake/packaging.cmake).
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME development)

set_target_properties(idna_static PROPERTIES EXPORT_NAME idna_static)
set_target_properties(idna_shared PROPERTIES EXPORT_NAME idna_shared)
install(TARGETS idna_static idna_shared EXPORT idnaTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/idna.h ${PROJECT_SOURCE_DIR}/include/idna_api.h
              ${PROJECT_SOURCE_DIR}/include/punycode.h ${PROJECT_BINARY_DIR}/include/idna_version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${IDNA_INCLUDE_SUBDIR})
install(EXPORT idnaTargets NAMESPACE idna:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/idna)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/idnaConfig.cmake.in
    ${PROJECT_BINARY_DIR}/idnaConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/idna)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/idnaConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/idnaConfig.cmake ${PROJECT_BINARY_DIR}/idnaConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/idna)

# What the static library needs besides itself.
if(WIN32)
    set(IDNA_PC_LIBS_PRIVATE "-lws2_32")
else()
    set(IDNA_PC_LIBS_PRIVATE "-pthread")
endif()
# The file's prefix is the folder two above it, the libdir's parent, which
# is the prefix that pkg-config --define-prefix puts in its place when the
# tree has moved: /usr/lib where the libdir is lib/x86_64-linux-gnu (the
# Debian packages). Its paths are relative to that folder, so that they
# come out right both where they were installed and relocated. Outside the
# system's own /usr the folder itself is given relative to the file, so
# that an installed tree can be moved without asking (the ZIPs); in /usr
# it is absolute, and pkg-config then leaves out the system's directories.
get_filename_component(idna_pc_base ${CMAKE_INSTALL_FULL_LIBDIR} DIRECTORY)
file(RELATIVE_PATH IDNA_PC_LIBDIR ${idna_pc_base} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH IDNA_PC_INCLUDEDIR ${idna_pc_base} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(IDNA_PC_PREFIX ${idna_pc_base})
else()
    set(IDNA_PC_PREFIX "\${pcfiledir}/../..")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/idna.pc.in ${PROJECT_BINARY_DIR}/idna.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/idna.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The licences: at the top of the installed tree on Windows (the ZIPs), in
# the documentation folder elsewhere. They are a component of their own,
# which the Debian packages leave out: their copyright file holds both.
if(WIN32)
    set(idna_licence_dir .)
else()
    set(idna_licence_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/LICENSE.Unicode
        DESTINATION ${idna_licence_dir} COMPONENT licence)
