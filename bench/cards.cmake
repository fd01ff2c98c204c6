vidar_bench(cards_shelf vidar_cards vidar_rig)
