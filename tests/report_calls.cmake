# The frame-time report against the frames the GL was given: presents, finishes and context
# set-ups are counted by wrapping them at link time.
add_executable(quillory_report_tests report_calls/test_report_calls.cpp support/test_support.cpp)
target_link_libraries(quillory_report_tests PRIVATE quillory_core GTest::gtest GTest::gtest_main)
target_link_options(quillory_report_tests PRIVATE
    "-Wl,--wrap=eglSwapBuffers,--wrap=eglInitialize,--wrap=glFinish")
target_include_directories(quillory_report_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(quillory_report_tests PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>")
# Beside the program, so that the demos find their pictures.
set_target_properties(quillory_report_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_BINARY_DIR}/bin)
add_dependencies(quillory_report_tests quillory)
# The test replaces operator new and delete with malloc and free to count allocations; the
# compiler cannot see that the two sides match.
set_source_files_properties(report_calls/test_report_calls.cpp PROPERTIES
    COMPILE_OPTIONS -Wno-mismatched-new-delete)
gtest_discover_tests(quillory_report_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
