# Windows programs (vistarium, remover, cleanup) and their tests under Wine.
set(VISTARIUM_WIN_LIBS comctl32 comdlg32 shell32 shlwapi gdi32 ole32 oleaut32 uuid windowscodecs)

# Pictures of the resources, drawn by a committed script into the build folder.
set(VISTARIUM_RES_DIR ${CMAKE_BINARY_DIR}/res)
add_custom_command(OUTPUT ${VISTARIUM_RES_DIR}/images.stamp
                   COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_images.py ${VISTARIUM_RES_DIR}
                   COMMAND ${CMAKE_COMMAND} -E touch ${VISTARIUM_RES_DIR}/images.stamp
                   DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_images.py
                   COMMENT "Drawing the program's pictures")
add_custom_target(vistarium_images DEPENDS ${VISTARIUM_RES_DIR}/images.stamp)

function(vistarium_resource_file rc_file)
    set_source_files_properties(${rc_file} PROPERTIES
        OBJECT_DEPENDS "${VISTARIUM_RES_DIR}/images.stamp;${ARGN}"
        INCLUDE_DIRECTORIES "${VISTARIUM_RES_DIR};${CMAKE_BINARY_DIR};${CMAKE_SOURCE_DIR}")
endfunction()

set(VISTARIUM_RC ${CMAKE_SOURCE_DIR}/app/vistarium.rc)
set(REMOVER_RC ${CMAKE_SOURCE_DIR}/uninstall/remover.rc)
vistarium_resource_file(${VISTARIUM_RC})
vistarium_resource_file(${REMOVER_RC} ${CMAKE_BINARY_DIR}/cleanup.exe)

# --- Win32 layers ------------------------------------------------------------
# Platform helpers, reusable controls, the operations' Win32 steps and the app,
# each a library that may use only the layers it links (tools/check-layers.py).
function(vistarium_win32_layer target folder)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_win.cpp)
    list(FILTER sources EXCLUDE REGEX "/(main|remover_main)_win\\.cpp$")
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARGN})
    vistarium_warnings(${target})
endfunction()

vistarium_win32_layer(vistarium_platform platform vistarium_base ${VISTARIUM_WIN_LIBS})
vistarium_win32_layer(vistarium_controls controls vistarium_platform vistarium_rules vistarium_metadata vistarium_codec)
vistarium_win32_layer(vistarium_operations operations vistarium_controls vistarium_platform vistarium_rules vistarium_metadata)
vistarium_win32_layer(vistarium_ui app vistarium_operations vistarium_controls vistarium_platform vistarium_app_core)

add_executable(vistarium WIN32 ${CMAKE_SOURCE_DIR}/app/main_win.cpp ${VISTARIUM_RC})
target_link_options(vistarium PRIVATE -municode)
target_link_libraries(vistarium PRIVATE vistarium_ui)
add_dependencies(vistarium vistarium_images)
vistarium_warnings(vistarium)

# --- cleanup: links against nothing of the others ----------------------------
file(GLOB CLEANUP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/uninstall/cleanup/*.cpp)
add_executable(cleanup WIN32 ${CLEANUP_SOURCES})
# Headers only (the folder rules and the resource holders).
target_include_directories(cleanup PRIVATE ${CMAKE_SOURCE_DIR})
target_link_options(cleanup PRIVATE -municode)
vistarium_warnings(cleanup)

# --- remover: the base and platform layers and its own rules ------------------
vistarium_win32_layer(remover_ui uninstall vistarium_platform vistarium_uninstall_core)

add_executable(remover WIN32 ${CMAKE_SOURCE_DIR}/uninstall/remover_main_win.cpp ${REMOVER_RC})
target_link_options(remover PRIVATE -municode)
target_link_libraries(remover PRIVATE remover_ui)
add_dependencies(remover cleanup vistarium_images)
vistarium_warnings(remover)

# The groups of a Windows test program, from the labels of its test files:
# one ctest entry per group (TARGET.NAME) running every suite of its files in
# one process; a group that runs no test fails. Sets out_filter to the
# groups' gtest filter, which the per-case discovery leaves out.
function(vistarium_test_groups target sources out_filter)
    set(names "")
    foreach(source ${sources})
        file(READ ${source} content)
        string(REGEX MATCH "\n// Windows test group: ([a-z_]+)" label "${content}")
        if(NOT label)
            continue()
        endif()
        set(group ${CMAKE_MATCH_1})
        string(REGEX MATCHALL "\nTEST(_F|_P)?\\([A-Za-z0-9_]+," heads "${content}")
        if(NOT heads)
            message(FATAL_ERROR "${source} joins the test group ${group} but defines no test")
        endif()
        foreach(head ${heads})
            string(REGEX REPLACE "^\nTEST(_F|_P)?\\(([A-Za-z0-9_]+),$" "\\2" suite "${head}")
            # A parameterized suite's cases carry the instantiation's prefix.
            if(head MATCHES "^\nTEST_P")
                list(APPEND filter_${group} "*/${suite}.*")
            else()
                list(APPEND filter_${group} "${suite}.*")
            endif()
        endforeach()
        list(APPEND names ${group})
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(all "")
    foreach(group ${names})
        list(REMOVE_DUPLICATES filter_${group})
        list(JOIN filter_${group} ":" filter)
        add_test(NAME ${target}.${group} COMMAND ${target} --gtest_filter=${filter}
                 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
        set_tests_properties(${target}.${group} PROPERTIES RESOURCE_GROUPS wineprefix:1
                             TIMEOUT ${VISTARIUM_TEST_TIMEOUT} FAIL_REGULAR_EXPRESSION "${VISTARIUM_NO_TEST_RAN}")
        list(APPEND all ${filter})
    endforeach()
    list(JOIN all ":" all)
    set(${out_filter} "${all}" PARENT_SCOPE)
endfunction()

# --- tests under Wine ----------------------------------------------------------
# Each test holds one slot of the "wineprefix" resource; wine-run.sh gives
# every slot a Wine prefix of its own, so that tests in different slots run
# side by side. Half the machine's cores: a Wine process is more than one.
cmake_host_system_information(RESULT VISTARIUM_CORES QUERY NUMBER_OF_LOGICAL_CORES)
math(EXPR VISTARIUM_WINE_SLOTS "(${VISTARIUM_CORES} + 1) / 2")
set(slots "")
foreach(slot RANGE 1 ${VISTARIUM_WINE_SLOTS})
    if(slots)
        string(APPEND slots ", ")
    endif()
    string(APPEND slots "{\"id\": \"${slot}\", \"slots\": 1}")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/wine-slots.json
     "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"wineprefix\": [${slots}]}]}\n")

file(GLOB VISTARIUM_WIN_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*_win.cpp)

file(GLOB VISTARIUM_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
# Portable tests whose subject works differently under Windows (UTF-8 paths
# through wide-character calls) run in both test programs.
list(APPEND VISTARIUM_WIN_TESTS ${CMAKE_SOURCE_DIR}/tests/base/file_io_test.cpp)
add_executable(windows_tests ${VISTARIUM_WIN_TESTS} ${VISTARIUM_TEST_SUPPORT} ${VISTARIUM_TEXTS_SETUP} ${VISTARIUM_WIN_TEST_SUPPORT} ${VISTARIUM_RC})
target_link_libraries(windows_tests PRIVATE vistarium_ui GTest::gtest_main)
target_include_directories(windows_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(windows_tests PRIVATE VISTARIUM_CORPUS_DIR="${VISTARIUM_CORPUS_DIR}"
    VISTARIUM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VISTARIUM_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(windows_tests vistarium_images wineprefix vistarium)
# The in-process window tests read and write the settings file beside their
# own program: a folder of their own keeps it away from vistarium.exe.
set_target_properties(windows_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-runs/windows_tests)
vistarium_warnings(windows_tests)
# Suites that need Windows but no main window, no other process and no drive
# of their own run together, a process per group, since starting a Wine
# process costs more than most of their cases; every other case runs in a
# process of its own. A test file joins a group by a line of its own,
# "// Windows test group: NAME (...)": every suite the file defines runs in
# that group's process, so a suite renamed or added there stays in it.
# Files the tests send to the Recycle Bin go to a trash of the build's own
# (Wine's Recycle Bin is the desktop's trash under $XDG_DATA_HOME).
vistarium_test_groups(windows_tests "${VISTARIUM_WIN_TESTS}" grouped)
gtest_discover_tests(windows_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "-${grouped}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                     PROPERTIES RESOURCE_GROUPS wineprefix:1 TIMEOUT ${VISTARIUM_TEST_TIMEOUT}
                     ENVIRONMENT XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-trash)

file(GLOB REMOVER_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/remover/*.cpp)
add_executable(remover_tests ${REMOVER_WIN_TESTS} ${VISTARIUM_TEST_SUPPORT} ${VISTARIUM_WIN_TEST_SUPPORT} ${REMOVER_RC})
target_link_libraries(remover_tests PRIVATE remover_ui vistarium_engine GTest::gtest_main)
target_include_directories(remover_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(remover_tests PRIVATE VISTARIUM_CORPUS_DIR="${VISTARIUM_CORPUS_DIR}"
    VISTARIUM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VISTARIUM_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(remover_tests vistarium_images wineprefix remover cleanup)
vistarium_warnings(remover_tests)
vistarium_test_groups(remover_tests "${REMOVER_WIN_TESTS}" grouped)
gtest_discover_tests(remover_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "-${grouped}"
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                     PROPERTIES RESOURCE_GROUPS wineprefix:1 TIMEOUT ${VISTARIUM_TEST_TIMEOUT})

# A stand-in COM server that the uninstaller's tests unregister and delete.
add_library(test_com_server SHARED ${CMAKE_SOURCE_DIR}/tests/remover/com_server/test_com_server.cpp)
set_target_properties(test_com_server PROPERTIES PREFIX "")
target_link_options(test_com_server PRIVATE -Wl,--kill-at)
vistarium_warnings(test_com_server)
add_dependencies(remover_tests test_com_server)

# --- benchmarks of the user interface, run under Wine ------------------------
file(GLOB VISTARIUM_WIN_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/windows/*_bench.cpp)
foreach(source ${VISTARIUM_WIN_BENCH_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source} ${VISTARIUM_TEXTS_SETUP})
    target_link_libraries(${name} PRIVATE vistarium_ui)
    vistarium_warnings(${name})
endforeach()

# The local-time cases again in a zone with daylight saving time (Wine takes
# the zone from TZ when the process starts).
add_test(NAME windows_tests.zone_rules COMMAND windows_tests --gtest_filter=ZoneTest.*)
set_tests_properties(windows_tests.zone_rules PROPERTIES ENVIRONMENT TZ=Europe/Berlin RESOURCE_GROUPS wineprefix:1
                     TIMEOUT ${VISTARIUM_TEST_TIMEOUT} FAIL_REGULAR_EXPRESSION "${VISTARIUM_NO_TEST_RAN}")
