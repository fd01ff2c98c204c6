vidar_bench(rig_build vidar_rig)
vidar_bench(rig_frame vidar_rig)
vidar_bench(rig_shelf vidar_rig)
