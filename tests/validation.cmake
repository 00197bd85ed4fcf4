# Validation as a driver engineer uses it, in a suite of its own: most of its tests run the
# program over several demos, a browser or a driver of Mesa's, and would lengthen the ordinary
# suite's whole run. Some put a library in front of the GL (LD_PRELOAD) that drops or changes
# calls, so that the demos using them fail, or pass when the change is one a conformant driver
# may make (the fault matrix); another runs the smallest GL cases behind a driver's disagreement
# with the reference frames under each driver.
# A library of GL (and EGL) functions that stand in front of the driver's own, for LD_PRELOAD.
function(quillory_preload_library target source)
    add_library(${target} MODULE ${source})
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS} ${ARGN})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    set_target_properties(${target} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default)
    if(QUILLORY_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=all)
        target_link_options(${target} PRIVATE -fno-sanitize=all)
    endif()
endfunction()

quillory_preload_library(quillory_drop_gl validation/drop_gl_call.cpp)
# A driver that hangs, crashes and crashes now and then, for the runner's states.
quillory_preload_library(quillory_fake_driver validation/fake_driver.cpp)
# A driver that gets GL's errors wrong: a bad frustum accepted, an error after a chosen call.
quillory_preload_library(quillory_gl_error_faults validation/gl_error_faults.cpp)
# A driver whose first EGL configurations have alpha bits, or that has only such.
quillory_preload_library(quillory_alpha_configs validation/alpha_configs.cpp PkgConfig::EGL)

# The ordinary suite makes failing frames with it too, to read validation's pictures of them.
target_compile_definitions(quillory_tests PRIVATE
    QUILLORY_DROP_GL_LIBRARY="$<TARGET_FILE:quillory_drop_gl>")
add_dependencies(quillory_tests quillory_drop_gl)

add_executable(quillory_driver_case validation/driver_case.cpp)
target_link_libraries(quillory_driver_case PRIVATE PkgConfig::EGL PkgConfig::GLES1)
target_include_directories(quillory_driver_case PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(quillory_validation_tests validation/test_validation.cpp
    validation/test_fault_matrix.cpp validation/test_validation_trust.cpp
    support/test_support.cpp)
target_include_directories(quillory_validation_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quillory_validation_tests PRIVATE quillory_core GTest::gtest GTest::gtest_main)
target_compile_definitions(quillory_validation_tests PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUILLORY_BUILD_DIR="${CMAKE_BINARY_DIR}"
    QUILLORY_DROP_GL_LIBRARY="$<TARGET_FILE:quillory_drop_gl>"
    QUILLORY_GL_ERROR_FAULTS_LIBRARY="$<TARGET_FILE:quillory_gl_error_faults>"
    QUILLORY_ALPHA_CONFIGS_LIBRARY="$<TARGET_FILE:quillory_alpha_configs>"
    QUILLORY_DRIVER_CASE="$<TARGET_FILE:quillory_driver_case>"
    QUILLORY_FAKE_DRIVER_LIBRARY="$<TARGET_FILE:quillory_fake_driver>")
add_dependencies(quillory_validation_tests quillory quillory_drop_gl quillory_gl_error_faults
                 quillory_alpha_configs quillory_driver_case quillory_fake_driver)
gtest_discover_tests(quillory_validation_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
