# The suites that watch the program's GL and EGL calls (quillory_call_suite, in CMakeLists.txt).

# The start-up sequence, and what a demo does when EGL cannot be had.
quillory_call_suite(quillory_egl_tests egl_calls/test_egl_calls.cpp
    WRAP eglTerminate eglSwapBuffers eglInitialize glClear glClearColor glDrawArrays
         glVertexPointer glMatrixMode glEnableClientState glViewport glGenTextures
         eglCreateContext eglDestroyContext)

# Demos 13 to 20 from the inside: the animation state each frame hands to GL, the texture names a
# failed load leaves, and the allocations made while the frames run.
quillory_call_suite(quillory_demo_calls_tests demo_calls/test_demo_calls.cpp COUNTS_ALLOCATIONS
    WRAP glDrawArrays glRotatef glTranslatef glBindTexture glGenTextures eglSwapBuffers
         eglMakeCurrent)

# Demos 21 to 27 from the inside: the angles each frame turns by, the textures uploaded and bound,
# the frames presented, and the allocations made while frames run.
quillory_call_suite(quillory_fixed_calls_tests fixed_calls/test_fixed_calls.cpp COUNTS_ALLOCATIONS
    WRAP glRotatef glRotatex glTexImage2D glBindTexture glGenTextures glTexEnvx glDrawArrays
         glDrawElements glClear eglSwapBuffers)

# Demo32 from the inside: its draw calls and vertex data per frame, and the allocations made while
# its frames run.
quillory_call_suite(quillory_fountain_tests fountain/test_fountain.cpp COUNTS_ALLOCATIONS
    WRAP glDrawElements glVertexPointer eglSwapBuffers)

# Demo33 from the inside: each spark's colour and quad as drawn, frame by frame, and the release of
# EGL at its end.
quillory_call_suite(quillory_sparks_tests sparks/test_sparks.cpp
    WRAP glColor4f glVertexPointer glDrawArrays eglSwapBuffers eglTerminate)

# The frame-time report against the frames the GL was given: presents, finishes and context
# set-ups counted.
quillory_call_suite(quillory_report_tests report_calls/test_report_calls.cpp COUNTS_ALLOCATIONS
    WRAP eglSwapBuffers eglInitialize glFinish)

# The projection helpers, checked by the exact GL calls they make; recorded, so no context is
# needed.
quillory_call_suite(quillory_projection_tests test_projection.cpp
    WRAP glFrustumx glMultMatrixf glTranslatef glOrthox glMatrixMode glLoadIdentity)

# The sphere mesh, checked by the GL calls DrawSphere makes; recorded, so no context is needed.
quillory_call_suite(quillory_sphere_tests test_sphere.cpp
    WRAP glVertexPointer glNormalPointer glEnableClientState glDisableClientState glDrawArrays)
