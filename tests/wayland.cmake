# The Wayland suites start compositors and run the program many times: an executable of their
# own, so that its whole run is timed on its own too. Its helper is a pointer device for sway's
# headless seat, which has none.
get_target_property(ordinary_sources quillory_tests SOURCES)
list(REMOVE_ITEM ordinary_sources ${CMAKE_CURRENT_SOURCE_DIR}/test_wayland_backend.cpp)
set_property(TARGET quillory_tests PROPERTY SOURCES ${ordinary_sources})

pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
add_executable(quillory_virtual_pointer support/virtual_pointer.cpp)
target_link_libraries(quillory_virtual_pointer PRIVATE PkgConfig::WAYLAND_CLIENT)

add_executable(quillory_wayland_tests test_wayland_backend.cpp support/test_support.cpp)
target_include_directories(quillory_wayland_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quillory_wayland_tests PRIVATE quillory_core GTest::gtest GTest::gtest_main)
target_compile_definitions(quillory_wayland_tests PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_BUILD_DIR="${CMAKE_BINARY_DIR}"
    QUILLORY_VIRTUAL_POINTER="$<TARGET_FILE:quillory_virtual_pointer>")
add_dependencies(quillory_wayland_tests quillory quillory_virtual_pointer)
gtest_discover_tests(quillory_wayland_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)

# Validation of every demo in a Wayland window: 33 fresh runs, longer than an ordinary test may
# take. The test skips itself unless started from here.
add_test(NAME WaylandValidation
         COMMAND quillory_wayland_tests --gtest_filter=WestonTest.ValidationPassesInTheWindow)
set_tests_properties(WaylandValidation PROPERTIES ENVIRONMENT QUILLORY_WAYLAND_VALIDATION=1
                                                  TIMEOUT 1500)
