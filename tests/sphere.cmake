# The sphere mesh is checked by the GL calls DrawSphere makes. The calls are redirected at link
# time to recorders, so no context is needed; the suite gets an executable of its own and is
# taken out of the ordinary one.
set(sphere_test ${CMAKE_CURRENT_SOURCE_DIR}/test_sphere.cpp)
get_target_property(ordinary_test_sources quillory_tests SOURCES)
list(REMOVE_ITEM ordinary_test_sources ${sphere_test})
set_property(TARGET quillory_tests PROPERTY SOURCES ${ordinary_test_sources})

add_executable(quillory_sphere_tests ${sphere_test})
target_link_libraries(quillory_sphere_tests PRIVATE quillory_core GTest::gtest GTest::gtest_main)
set(recorded_sphere_calls glVertexPointer glNormalPointer glEnableClientState
                          glDisableClientState glDrawArrays)
list(TRANSFORM recorded_sphere_calls PREPEND "LINKER:--wrap=")
target_link_options(quillory_sphere_tests PRIVATE ${recorded_sphere_calls})
gtest_discover_tests(quillory_sphere_tests DISCOVERY_TIMEOUT 120)
