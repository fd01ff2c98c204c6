vidar_bench(shelf_frame vidar_shelf)

# Not a Google Benchmark: a shelf of cards in a real panel on the X server DISPLAY names, measured from
# /proc.
add_executable(bench_shelf_xvfb shelf_xvfb.cpp)
target_link_libraries(bench_shelf_xvfb PRIVATE vidar_cards vidar_rig vidar_kit_gtk)

# The real application on headless parts, stepped in virtual time (see the file).
add_executable(bench_app_frames app_frames.cpp)
target_link_libraries(bench_app_frames PRIVATE vidar_app)
