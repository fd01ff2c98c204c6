# REST round trips against the loopback backend of the tests: built only with the tests, which build
# that backend.
if(VIDAR_TESTS)
    find_package(Boost 1.81 REQUIRED CONFIG)
    vidar_bench(net_rest vidar_net vidar_test_support vidar_test_backend)
endif()
