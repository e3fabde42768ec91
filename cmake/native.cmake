# Native-only targets: benchmarks and their helpers.
file(GLOB VISTARIUM_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(source ${VISTARIUM_BENCH_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source} ${VISTARIUM_TEXTS_SETUP})
    target_link_libraries(${name} PRIVATE vistarium_engine)
    vistarium_warnings(${name})
endforeach()

# Tests of the portable engine, natively (and under the sanitizers in native-asan):
# a module's tests in tests/<its folder>/<module>_test.cpp, those that run
# vistarium-cli or span layers in tests/native.
file(GLOB VISTARIUM_NATIVE_TESTS CONFIGURE_DEPENDS
     tests/base/*_test.cpp tests/codec/*_test.cpp tests/metadata/*_test.cpp tests/rules/*_test.cpp
     tests/app/*_test.cpp tests/uninstall/*_test.cpp tests/native/*_test.cpp)
add_executable(engine_tests ${VISTARIUM_NATIVE_TESTS} ${VISTARIUM_TEST_SUPPORT} ${VISTARIUM_SHELL_RUN}
                            ${VISTARIUM_TEXTS_SETUP})
target_link_libraries(engine_tests PRIVATE vistarium_engine GTest::gtest_main)
target_include_directories(engine_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(engine_tests PRIVATE
    VISTARIUM_CORPUS_DIR="${VISTARIUM_CORPUS_DIR}"
    VISTARIUM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VISTARIUM_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VISTARIUM_CLI="$<TARGET_FILE:vistarium-cli>")
vistarium_warnings(engine_tests)
add_dependencies(engine_tests vistarium-cli)
gtest_discover_tests(engine_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES TIMEOUT ${VISTARIUM_TEST_TIMEOUT})

