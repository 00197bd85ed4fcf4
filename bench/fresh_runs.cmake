# The gallery and validation run as the user runs them, beside the program with glibc's default
# memory thresholds.
target_compile_definitions(bench_fresh_runs PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_DEFAULT_ALLOCATOR="$<TARGET_FILE:quillory_default_allocator>")
add_dependencies(bench_fresh_runs quillory quillory_default_allocator)
