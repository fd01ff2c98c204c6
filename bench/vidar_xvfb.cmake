# Not a Google Benchmark: the real `vidar` program on the X server DISPLAY names, measured from outside.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_VIDAR_X REQUIRED IMPORTED_TARGET x11 xdamage xtst gio-2.0)
add_executable(bench_vidar_xvfb vidar_xvfb.cpp vidar_xvfb/ProcessProbe.cpp vidar_xvfb/ReferenceBuild.cpp
    vidar_xvfb/ShelfProcess.cpp vidar_xvfb/StatusMenu.cpp vidar_xvfb/WindowWatch.cpp)
target_link_libraries(bench_vidar_xvfb PRIVATE PkgConfig::BENCH_VIDAR_X)
target_compile_definitions(
    bench_vidar_xvfb PRIVATE VIDAR_EXECUTABLE="$<TARGET_FILE:vidar>" VIDAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(bench_vidar_xvfb vidar)
