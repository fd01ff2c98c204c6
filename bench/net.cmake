find_package(Boost 1.81 REQUIRED CONFIG)

# REST round trips against the loopback backend of the tests.
vidar_bench(net_rest vidar_net vidar_test_support Boost::headers)
file(GLOB net_bench_server CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/net/server/*.cpp")
target_sources(bench_net_rest PRIVATE ${net_bench_server})
target_include_directories(bench_net_rest PRIVATE "${CMAKE_SOURCE_DIR}/tests")
