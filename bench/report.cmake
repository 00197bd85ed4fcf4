# --report's cost runs the program itself, with and without the report.
target_compile_definitions(bench_report PRIVATE QUILLORY_BINARY="$<TARGET_FILE:quillory>")
add_dependencies(bench_report quillory)
