# Validation as a driver engineer uses it, in a suite of its own: most of its tests run the
# program over several demos, a browser or a driver of Mesa's, and would lengthen the ordinary
# suite's whole run. Some put a library in front of the GL (LD_PRELOAD) that drops or changes
# calls, so that the demos using them fail, or pass when the change is one a conformant driver
# may make (the fault matrix); another runs the smallest GL cases behind a driver's disagreement
# with the reference frames under each driver.
add_library(quillory_drop_gl MODULE validation/drop_gl_call.cpp)
target_link_libraries(quillory_drop_gl PRIVATE ${CMAKE_DL_LIBS})
target_include_directories(quillory_drop_gl PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Its own GL symbols stand in front of the driver's.
set_target_properties(quillory_drop_gl PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default)
if(QUILLORY_SANITIZE)
    target_compile_options(quillory_drop_gl PRIVATE -fno-sanitize=all)
    target_link_options(quillory_drop_gl PRIVATE -fno-sanitize=all)
endif()

# A driver that hangs, crashes and crashes now and then, for the runner's states.
add_library(quillory_fake_driver MODULE validation/fake_driver.cpp)
target_link_libraries(quillory_fake_driver PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(quillory_fake_driver PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default)
if(QUILLORY_SANITIZE)
    target_compile_options(quillory_fake_driver PRIVATE -fno-sanitize=all)
    target_link_options(quillory_fake_driver PRIVATE -fno-sanitize=all)
endif()


# A driver that gets GL's errors wrong: a bad frustum accepted, an error after a chosen call.
add_library(quillory_gl_error_faults MODULE validation/gl_error_faults.cpp)
target_link_libraries(quillory_gl_error_faults PRIVATE ${CMAKE_DL_LIBS})
target_include_directories(quillory_gl_error_faults PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(quillory_gl_error_faults PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default)
if(QUILLORY_SANITIZE)
    target_compile_options(quillory_gl_error_faults PRIVATE -fno-sanitize=all)
    target_link_options(quillory_gl_error_faults PRIVATE -fno-sanitize=all)
endif()

# A driver whose first EGL configurations have alpha bits, or that has only such.
add_library(quillory_alpha_configs MODULE validation/alpha_configs.cpp)
target_link_libraries(quillory_alpha_configs PRIVATE PkgConfig::EGL ${CMAKE_DL_LIBS})
set_target_properties(quillory_alpha_configs PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET default)
if(QUILLORY_SANITIZE)
    target_compile_options(quillory_alpha_configs PRIVATE -fno-sanitize=all)
    target_link_options(quillory_alpha_configs PRIVATE -fno-sanitize=all)
endif()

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
