# The plug-in module OstrelTempo.fxt: a 32-bit DLL without any C or C++
# runtime. It imports only KERNEL32, USER32, ADVAPI32 and, by ordinal,
# FINALE.EXE. Each subsystem folder adds its sources with
#     target_sources(OstrelTempo PRIVATE ...)
# and the dialog folder adds its template as a .rc, compiled by windres.
enable_language(RC)

# The import library of the host's operations, from the .def generated from
# their one list.
include(${CMAKE_SOURCE_DIR}/cmake/HostOrdinals.cmake)
set(FINALE_IMPORT_LIB ${CMAKE_BINARY_DIR}/libfinale.a)
add_custom_command(
    OUTPUT ${FINALE_IMPORT_LIB}
    COMMAND ${CMAKE_DLLTOOL} -d ${FINALE_IMPORT_DEF} -l ${FINALE_IMPORT_LIB} -k
    DEPENDS ${FINALE_IMPORT_DEF}
    COMMENT "Import library for FINALE.EXE"
    VERBATIM)
add_custom_target(finale_imports DEPENDS ${FINALE_IMPORT_LIB})

# 64-bit division (__divdi3 and its siblings) from the plain compiler's libgcc.
execute_process(
    COMMAND i686-w64-mingw32-gcc -print-libgcc-file-name
    OUTPUT_VARIABLE PLAIN_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)

# compile_as_module(TARGET): the module's compiler and flags, for the module
# and for anything that must run the module's code exactly as it ships (the
# benchmark of the engine's 32-bit build, bench/).
function(compile_as_module target)
    set_target_properties(${target} PROPERTIES
        CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/plain-mingw
        CXX_LINKER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/plain-mingw
        C_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/plain-mingw
        C_LINKER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/plain-mingw)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Werror
        -Os
        -ffreestanding
        -fno-exceptions -fno-rtti
        -fno-asynchronous-unwind-tables -fno-unwind-tables
        -fno-stack-protector -fno-threadsafe-statics
        -fno-ident
        -fno-tree-loop-distribute-patterns
        -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
    # The release flags would add -DNDEBUG and -O3; the module sets its own.
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS_RELEASE "")
endfunction()

add_library(OstrelTempo SHARED)
add_dependencies(OstrelTempo finale_imports)
set_target_properties(OstrelTempo PROPERTIES
    PREFIX ""
    SUFFIX ".fxt"
    OUTPUT_NAME OstrelTempo
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/module
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/module
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/shell/OstrelTempo.def)
compile_as_module(OstrelTempo)

target_link_options(OstrelTempo PRIVATE
    -nostdlib
    -Wl,-e,_DllEntryPoint@12
    -Wl,--no-insert-timestamp
    -Wl,--build-id=none
    -s
    ${CMAKE_SOURCE_DIR}/shell/OstrelTempo.def)
target_link_libraries(OstrelTempo PRIVATE
    ${FINALE_IMPORT_LIB} kernel32 user32 advapi32 ${PLAIN_LIBGCC})

add_test(NAME ModuleBuild.IsReproducible
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-reproducible $<TARGET_FILE:OstrelTempo>)
set_tests_properties(ModuleBuild.IsReproducible PROPERTIES LABELS windows TIMEOUT 300)
