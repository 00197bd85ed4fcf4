# Validation as a driver engineer uses it: the tests run the program, and one of them puts a
# library in front of the GL that drops a call (LD_PRELOAD), so that the demos using it fail.
add_library(quillory_drop_gl MODULE validation/drop_gl_call.cpp)
target_link_libraries(quillory_drop_gl PRIVATE ${CMAKE_DL_LIBS})
target_include_directories(quillory_drop_gl PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Its own GL symbols stand in front of the driver's.
set_target_properties(quillory_drop_gl PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default)
target_compile_definitions(quillory_tests PRIVATE
    QUILLORY_DROP_GL_LIBRARY="$<TARGET_FILE:quillory_drop_gl>")
add_dependencies(quillory_tests quillory_drop_gl)
if(QUILLORY_SANITIZE)
    target_compile_options(quillory_drop_gl PRIVATE -fno-sanitize=all)
    target_link_options(quillory_drop_gl PRIVATE -fno-sanitize=all)
endif()

# The smallest GL cases behind a driver's disagreement with the reference frames, run by the
# tests under each driver.
add_executable(quillory_driver_case validation/driver_case.cpp)
target_link_libraries(quillory_driver_case PRIVATE PkgConfig::EGL PkgConfig::GLES1)
target_compile_definitions(quillory_tests PRIVATE
    QUILLORY_DRIVER_CASE="$<TARGET_FILE:quillory_driver_case>")
add_dependencies(quillory_tests quillory_driver_case)
