# The decode benchmark makes its own JPEG with the tests' encoder.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
target_sources(bench_decode PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/encode_image.cpp)
target_include_directories(bench_decode PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_decode PRIVATE JPEG::JPEG PNG::PNG)
