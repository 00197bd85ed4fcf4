# Demo32 watched from the inside: its draw calls and vertex data per frame, and the allocations
# made while its frames run. The GL and EGL calls are wrapped at link time.
set(fountain_wrapped glDrawElements glVertexPointer eglSwapBuffers)
list(TRANSFORM fountain_wrapped PREPEND "--wrap=")
list(JOIN fountain_wrapped "," fountain_wrap_list)
add_executable(quillory_fountain_tests fountain/test_fountain.cpp support/test_support.cpp)
target_link_libraries(quillory_fountain_tests PRIVATE quillory_core GTest::gtest GTest::gtest_main)
target_link_options(quillory_fountain_tests PRIVATE "-Wl,${fountain_wrap_list}")
target_include_directories(quillory_fountain_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(quillory_fountain_tests PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(quillory_fountain_tests quillory)
set_target_properties(quillory_fountain_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
gtest_discover_tests(quillory_fountain_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
# The test replaces operator new and delete with malloc and free to count allocations; the
# compiler cannot see that the two sides match.
set_source_files_properties(fountain/test_fountain.cpp PROPERTIES
    COMPILE_OPTIONS -Wno-mismatched-new-delete)
