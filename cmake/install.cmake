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
# Relative to the file, so that an installed tree can be moved (the ZIPs),
# except in the system's own /usr (the Debian packages), where pkg-config
# then leaves out the system's directories.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(IDNA_PC_PREFIX /usr)
else()
    file(RELATIVE_PATH IDNA_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
    string(REGEX REPLACE "/$" "" IDNA_PC_PREFIX "\${pcfiledir}/${IDNA_PC_PREFIX}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/idna.pc.in ${PROJECT_BINARY_DIR}/idna.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/idna.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
