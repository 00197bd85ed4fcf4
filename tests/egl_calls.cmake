# Watches the program's EGL and GL calls by wrapping them at link time: the start-up sequence
# and what a demo does when EGL cannot be had.
set(wrapped eglTerminate eglSwapBuffers eglInitialize glClear glClearColor glDrawArrays
            glVertexPointer glMatrixMode glEnableClientState glViewport glGenTextures
            eglCreateContext eglDestroyContext)
list(TRANSFORM wrapped PREPEND "--wrap=")
list(JOIN wrapped "," wrapped_list)
add_executable(quillory_egl_tests egl_calls/test_egl_calls.cpp)
target_link_libraries(quillory_egl_tests PRIVATE quillory_core GTest::gtest GTest::gtest_main)
target_link_options(quillory_egl_tests PRIVATE "-Wl,${wrapped_list}")
target_include_directories(quillory_egl_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Beside the program, so that the start-up demo finds its pictures.
set_target_properties(quillory_egl_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
gtest_discover_tests(quillory_egl_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
