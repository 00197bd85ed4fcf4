# The demos run as processes: the program, its demos' bare loops and the program with glibc's
# default memory thresholds.
target_compile_definitions(bench_loop_demos PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_BARE_LOOP="$<TARGET_FILE:quillory_bare_loop>"
    QUILLORY_DEFAULT_ALLOCATOR="$<TARGET_FILE:quillory_default_allocator>")
add_dependencies(bench_loop_demos quillory quillory_bare_loop quillory_default_allocator)
