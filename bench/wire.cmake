vidar_bench(wire_decode vidar_wire)
