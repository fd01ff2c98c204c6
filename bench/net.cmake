find_package(Boost 1.81 REQUIRED CONFIG)

# REST round trips against the loopback backend of the tests.
vidar_bench(net_rest vidar_net vidar_test_support vidar_test_backend)
