# The loop demos' frame cost needs the end of every drawn frame (glFinish wrapped).
target_link_options(bench_loop_demos PRIVATE "-Wl,--wrap=glFinish")
# Beside the program, so that the demos find the sample storage card.
set_target_properties(bench_loop_demos PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
