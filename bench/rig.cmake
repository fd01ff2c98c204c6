vidar_bench(rig_build vidar_rig)
