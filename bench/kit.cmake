vidar_bench(kit_render vidar_kit)
