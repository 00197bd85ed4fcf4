# The cover-texture benchmark makes its own tagged tracks with JPEG covers, with the tests'
# encoder.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
target_sources(bench_cover_textures PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/encode_image.cpp)
target_include_directories(bench_cover_textures PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_cover_textures PRIVATE JPEG::JPEG PNG::PNG)
