# Demos 21 to 27 watched from the inside: the angles each frame turns by, the textures uploaded
# and bound, the frames presented, and the allocations made while frames run. The GL and EGL
# calls are wrapped at link time.
set(fixed_calls_wrapped glRotatef glRotatex glTexImage2D glBindTexture glGenTextures glTexEnvx
                       glDrawArrays glDrawElements glClear eglSwapBuffers)
list(TRANSFORM fixed_calls_wrapped PREPEND "--wrap=")
list(JOIN fixed_calls_wrapped "," fixed_calls_wrap_list)
add_executable(quillory_fixed_calls_tests fixed_calls/test_fixed_calls.cpp)
target_link_libraries(quillory_fixed_calls_tests PRIVATE quillory_core GTest::gtest
                                                        GTest::gtest_main)
target_link_options(quillory_fixed_calls_tests PRIVATE "-Wl,${fixed_calls_wrap_list}")
target_include_directories(quillory_fixed_calls_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Beside the program, so that the demos find the sample storage card.
set_target_properties(quillory_fixed_calls_tests PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_dependencies(quillory_fixed_calls_tests quillory)
gtest_discover_tests(quillory_fixed_calls_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
# The test replaces operator new and delete with malloc and free to count allocations; the
# compiler cannot see that the two sides match.
set_source_files_properties(fixed_calls/test_fixed_calls.cpp PROPERTIES
    COMPILE_OPTIONS -Wno-mismatched-new-delete)
