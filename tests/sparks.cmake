# Demo33 watched from the inside: each spark's colour and quad as drawn, frame by frame, and the
# release of EGL at its end. The GL and EGL calls are wrapped at link time.
set(sparks_wrapped glColor4f glVertexPointer glDrawArrays eglSwapBuffers eglTerminate)
list(TRANSFORM sparks_wrapped PREPEND "--wrap=")
list(JOIN sparks_wrapped "," sparks_wrap_list)
add_executable(quillory_sparks_tests sparks/test_sparks.cpp support/test_support.cpp)
target_link_libraries(quillory_sparks_tests PRIVATE quillory_core GTest::gtest GTest::gtest_main)
target_link_options(quillory_sparks_tests PRIVATE "-Wl,${sparks_wrap_list}")
target_include_directories(quillory_sparks_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(quillory_sparks_tests PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(quillory_sparks_tests quillory)
# Beside the program, so that the storage card beside it holds star.bmp.
set_target_properties(quillory_sparks_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
gtest_discover_tests(quillory_sparks_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
