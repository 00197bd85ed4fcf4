# Demo32 in a Wayland window against an X11 window runs the program itself.
target_compile_definitions(bench_wayland_window PRIVATE QUILLORY_BINARY="$<TARGET_FILE:quillory>")
add_dependencies(bench_wayland_window quillory)
