# Demos 13 to 20 watched from the inside: the animation state each frame hands to GL, the
# texture names a failed load leaves, and the allocations made while the frames run. The GL and
# EGL calls are wrapped at link time.
set(demo_calls_wrapped glDrawArrays glRotatef glTranslatef glBindTexture glGenTextures
                       eglSwapBuffers)
list(TRANSFORM demo_calls_wrapped PREPEND "--wrap=")
list(JOIN demo_calls_wrapped "," demo_calls_wrap_list)
add_executable(quillory_demo_calls_tests demo_calls/test_demo_calls.cpp support/test_support.cpp)
target_link_libraries(quillory_demo_calls_tests PRIVATE quillory_core GTest::gtest
                                                        GTest::gtest_main)
target_link_options(quillory_demo_calls_tests PRIVATE "-Wl,${demo_calls_wrap_list}")
target_include_directories(quillory_demo_calls_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(quillory_demo_calls_tests PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(quillory_demo_calls_tests quillory)
# Beside the program, so that the demos find the sample storage card.
set_target_properties(quillory_demo_calls_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
gtest_discover_tests(quillory_demo_calls_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
# The test replaces operator new and delete with malloc and free to count allocations; the
# compiler cannot see that the two sides match.
set_source_files_properties(demo_calls/test_demo_calls.cpp PROPERTIES
    COMPILE_OPTIONS -Wno-mismatched-new-delete)
