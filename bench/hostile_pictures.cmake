# The hostile pictures are made with the tests' encoders.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
target_sources(bench_hostile_pictures PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/encode_image.cpp)
target_include_directories(bench_hostile_pictures PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_hostile_pictures PRIVATE JPEG::JPEG PNG::PNG)
