# The .def files of the host's operations, generated from their one list,
# shell/host_operations.h: the module's import library comes from
# FINALE_IMPORT_DEF (LIBRARY FINALE.EXE), and every FINALE.EXE of this
# repository exports the same ordinals through FINALE_EXPORT_DEF
# (NAME FINALE.EXE, which makes a program rather than a DLL). Each operation
# is listed as Name@bytes @ordinal NONAME, so it is reached by ordinal only.
# A change of the list configures the build again.
set(HOST_OPERATIONS_LIST ${CMAKE_SOURCE_DIR}/shell/host_operations.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HOST_OPERATIONS_LIST})

file(STRINGS ${HOST_OPERATIONS_LIST} HOST_OPERATION_LINES REGEX "^HOST_OPERATION\\(")
set(HOST_OPERATION_EXPORTS "")
foreach(line IN LISTS HOST_OPERATION_LINES)
    if(NOT line MATCHES "^HOST_OPERATION\\(([A-Za-z]+), ([0-9]+), ([0-9]+), [A-Z_]+\\)$")
        message(FATAL_ERROR "shell/host_operations.h: cannot read \"${line}\"")
    endif()
    string(APPEND HOST_OPERATION_EXPORTS
        "    ${CMAKE_MATCH_1}@${CMAKE_MATCH_2} @${CMAKE_MATCH_3} NONAME\n")
endforeach()
list(LENGTH HOST_OPERATION_LINES HOST_OPERATION_COUNT)
if(NOT HOST_OPERATION_COUNT EQUAL 9)
    message(FATAL_ERROR "shell/host_operations.h lists ${HOST_OPERATION_COUNT} operations, not 9")
endif()

set(FINALE_IMPORT_DEF ${CMAKE_BINARY_DIR}/finale_imports.def)
set(FINALE_EXPORT_DEF ${CMAKE_BINARY_DIR}/finale_exports.def)
set(HOST_DEF_HEADER "; Generated from shell/host_operations.h by cmake/HostOrdinals.cmake.\n")
file(CONFIGURE OUTPUT ${FINALE_IMPORT_DEF}
    CONTENT "${HOST_DEF_HEADER}LIBRARY FINALE.EXE\nEXPORTS\n${HOST_OPERATION_EXPORTS}")
file(CONFIGURE OUTPUT ${FINALE_EXPORT_DEF}
    CONTENT "${HOST_DEF_HEADER}NAME FINALE.EXE\nEXPORTS\n${HOST_OPERATION_EXPORTS}")
