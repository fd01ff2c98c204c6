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

# vidar_test(folder DEPS ...): one GoogleTest executable for tests/<folder>, discovered by CTest.
function(vidar_test folder)
    cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    string(REPLACE "/" "_" target "${folder}")
    add_executable(${target}_tests ${sources})
    target_link_libraries(${target}_tests PRIVATE ${ARG_DEPS} vidar_test_support GTest::gtest GTest::gmock
                                                  GTest::gtest_main)
    target_include_directories(${target}_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_compile_definitions(${target}_tests PRIVATE VIDAR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                                       VIDAR_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output")
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${folder};${ARG_LABELS}")
endfunction()
