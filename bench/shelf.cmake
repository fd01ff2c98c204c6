vidar_bench(shelf_frame vidar_shelf)

# Not a Google Benchmark: a shelf of cards in a real panel on the X server DISPLAY names, measured from
# /proc.
add_executable(bench_shelf_xvfb shelf_xvfb.cpp)
target_link_libraries(bench_shelf_xvfb PRIVATE vidar_cards vidar_rig vidar_kit_gtk)
