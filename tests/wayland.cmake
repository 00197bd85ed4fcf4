# The Wayland suite's helper: a pointer device for sway's headless seat, which has none.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
add_executable(quillory_virtual_pointer support/virtual_pointer.cpp)
target_link_libraries(quillory_virtual_pointer PRIVATE PkgConfig::WAYLAND_CLIENT)
target_compile_definitions(quillory_tests PRIVATE
    QUILLORY_VIRTUAL_POINTER="$<TARGET_FILE:quillory_virtual_pointer>")
add_dependencies(quillory_tests quillory_virtual_pointer)

# Validation of every demo in a Wayland window: 33 fresh runs, longer than an ordinary test may
# take. The test skips itself unless started from here.
add_test(NAME WaylandValidation
         COMMAND quillory_tests --gtest_filter=WestonTest.ValidationPassesInTheWindow)
set_tests_properties(WaylandValidation PROPERTIES ENVIRONMENT QUILLORY_WAYLAND_VALIDATION=1
                                                  TIMEOUT 1500)
