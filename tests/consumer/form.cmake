# SPDX-License-Identifier: MIT
# Fails unless PROGRAM imports the shared library exactly when FORM is
# "shared": its dynamic section (ELF) or import table (PE) as OBJDUMP -p
# shows it.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()
string(REGEX MATCH "(NEEDED +libidna\\.so\\.[0-9]+|DLL Name: idna\\.dll)" import "${headers}")
if(FORM STREQUAL "shared" AND NOT import)
    message(FATAL_ERROR "${PROGRAM} does not import the shared library")
elseif(FORM STREQUAL "static" AND import)
    message(FATAL_ERROR "${PROGRAM} imports the shared library: ${import}")
endif()
message(STATUS "${PROGRAM}: ${FORM} ${import}")
