# Windows test programs run the real module inside the emulated host.
#
# Every such program is named FINALE.EXE: the module imports the host's
# operations from FINALE.EXE, and Wine resolves that import against the
# running program of that name. Each test program therefore gets a folder of
# its own under tests/.

set(OSTREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(OSTREL_SOURCE_DIR ${CMAKE_SOURCE_DIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# GoogleTest, cross-built from Debian's sources.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# add_finale_exe(TARGET FOLDER source...): a FINALE.EXE in the build tree's
# FOLDER that links the emulated host and exports the host's operations by
# their ordinals. The one recipe for every such program: the tests, the
# demo, the screenshot and the hook's benchmark.
function(add_finale_exe target folder)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE emulated_host)
    target_link_options(${target} PRIVATE -static ${FINALE_EXPORT_DEF})
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME FINALE
        SUFFIX ".EXE"
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder}
        LINK_DEPENDS ${FINALE_EXPORT_DEF})
    add_dependencies(${target} OstrelTempo)
endfunction()

# add_host_test(NAME source...): a FINALE.EXE in tests/NAME/ that links the
# emulated host, the tests' support and GoogleTest; every test case becomes a
# ctest test.
function(add_host_test name)
    add_finale_exe(${name} tests/${name} ${ARGN})
    target_link_libraries(${name} PRIVATE test_support GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS windows TIMEOUT 120)
endfunction()
