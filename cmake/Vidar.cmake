# Helpers shared by every folder's CMakeLists.txt.

# vidar_library(NAME folder DEPS ...): the static library vidar_<folder> from every .cpp in the
# folder (recursively, skipping sub-folders that are libraries of their own).
function(vidar_library folder)
    cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
    endforeach()
    add_library(vidar_${folder} STATIC ${sources})
    target_include_directories(vidar_${folder} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(vidar_${folder} PUBLIC ${ARG_DEPS})
endfunction()

# vidar_test(folder DEPS ... [LABELS ...] [COST n]): one GoogleTest executable for tests/<folder>, run
# by CTest as one test. Under the sanitizers a process costs far more to start than most test cases
# take to run, so each binary runs whole rather than once per case; its output names any case that
# fails. COST lets CTest start a long binary first when it has no timings of an earlier run. Binaries
# labelled "window" open windows on the one test display, where they read pixels and move the pointer:
# they take turns instead of running beside each other.
function(vidar_test folder)
    cmake_parse_arguments(ARG "" "COST" "DEPS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    string(REPLACE "/" "_" target "${folder}")
    add_executable(${target}_tests ${sources})
    target_link_libraries(${target}_tests PRIVATE ${ARG_DEPS} vidar_test_support vidar_test_main GTest::gtest
                                                  GTest::gmock)
    target_include_directories(${target}_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_compile_definitions(${target}_tests PRIVATE VIDAR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                                       VIDAR_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output")
    if(VIDAR_UNITY_TESTS)
        set_target_properties(${target}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VIDAR_UNITY_BATCH})
    endif()
    add_test(NAME ${target}_tests COMMAND ${target}_tests WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties(${target}_tests PROPERTIES LABELS "${folder};${ARG_LABELS}")
    if(ARG_COST)
        set_tests_properties(${target}_tests PROPERTIES COST ${ARG_COST})
    endif()
    if("window" IN_LIST ARG_LABELS)
        set_tests_properties(${target}_tests PROPERTIES RESOURCE_LOCK test-display)
    endif()
endfunction()
