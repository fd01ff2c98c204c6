vidar_bench(kit_render vidar_kit)
vidar_bench(kit_animation vidar_kit)
