# Demo32's frame cost needs the frame boundaries (eglSwapBuffers wrapped); start-up needs a copy
# of the program that reports its first presented frame and stops there.
target_link_options(bench_fountain PRIVATE "-Wl,--wrap=eglSwapBuffers")
add_executable(quillory_startup_probe startup_probe.cpp)
target_link_libraries(quillory_startup_probe PRIVATE quillory_core)
target_link_options(quillory_startup_probe PRIVATE "-Wl,--wrap=eglSwapBuffers")
set_target_properties(quillory_startup_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_BINARY_DIR}/bin)
target_compile_definitions(bench_startup PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_STARTUP_PROBE="$<TARGET_FILE:quillory_startup_probe>")
add_dependencies(bench_startup quillory_startup_probe quillory)
# Beside the program, so that the start-up demo finds its pictures.
set_target_properties(bench_fountain PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
