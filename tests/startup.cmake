# A library the start-up suite preloads into the program, built plain: a sanitizer runtime of its
# own would come before the program's.
add_library(quillory_red_clear_colour MODULE startup/red_clear_colour.c)
set_target_properties(quillory_red_clear_colour PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
target_compile_definitions(quillory_tests PRIVATE
    QUILLORY_RED_CLEAR_COLOUR="$<TARGET_FILE:quillory_red_clear_colour>")
add_dependencies(quillory_tests quillory_red_clear_colour)
