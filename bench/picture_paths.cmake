# The picture-path benchmark reads the sample storage card's 001.jpg, as Demos 21 and 22 do.
target_compile_definitions(bench_picture_paths PRIVATE
    QUILLORY_SAMPLE_CARD="${CMAKE_BINARY_DIR}/bin/SD Card")
add_dependencies(bench_picture_paths sample_card)
