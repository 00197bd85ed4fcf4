# The projection helpers are checked by the exact GL calls they make. The calls are redirected
# at link time to recorders, so no context is needed, but the suite needs an executable of its
# own: it is taken out of the ordinary one.
set(projection_test ${CMAKE_CURRENT_SOURCE_DIR}/test_projection.cpp)
get_target_property(ordinary_test_sources quillory_tests SOURCES)
list(REMOVE_ITEM ordinary_test_sources ${projection_test})
set_property(TARGET quillory_tests PROPERTY SOURCES ${ordinary_test_sources})

add_executable(quillory_projection_tests ${projection_test})
target_link_libraries(quillory_projection_tests PRIVATE quillory_core GTest::gtest
                                                        GTest::gtest_main)
set(recorded_gl_calls glFrustumx glMultMatrixf glTranslatef glOrthox glMatrixMode glLoadIdentity)
list(TRANSFORM recorded_gl_calls PREPEND "LINKER:--wrap=")
target_link_options(quillory_projection_tests PRIVATE ${recorded_gl_calls})
gtest_discover_tests(quillory_projection_tests DISCOVERY_TIMEOUT 120)
