# The imaging suites write their own JPEG and PNG fixtures, and the strict reading of written
# pictures reads them with libpng itself, so the tests link the codecs too.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
target_sources(quillory_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support/encode_image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/support/strict_png.cpp)
target_link_libraries(quillory_tests PRIVATE JPEG::JPEG PNG::PNG)
