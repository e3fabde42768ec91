# Fuzz build: one libFuzzer executable per tests/fuzz/*_fuzz.cpp, linked
# against the instrumented engine, plus the corpus replay tool.
file(GLOB VISTARIUM_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(source ${VISTARIUM_FUZZ_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_support.cpp)
    target_link_libraries(${name} PRIVATE vistarium_engine)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    vistarium_warnings(${name})
endforeach()
