# --validate's cost runs the program itself; its floor is this benchmark run again as a child,
# beside the program so that the demos find the sample storage card and the pictures.
target_compile_definitions(bench_validate PRIVATE QUILLORY_BINARY="$<TARGET_FILE:quillory>")
target_include_directories(bench_validate PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(bench_validate quillory)
set_target_properties(bench_validate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
