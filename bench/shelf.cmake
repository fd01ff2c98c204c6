vidar_bench(shelf_frame vidar_shelf)
