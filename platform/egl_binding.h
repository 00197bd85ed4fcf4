// What the window back end tells EGL: which platform and native display to open, which surface
// type to ask for, and how a window becomes a surface.
#pragma once

#include "platform/types.h"

#include <EGL/egl.h>
#include <string>

EGLenum EglPlatform();
void* EglNativeDisplay();
EGLint EglSurfaceType();
// A surface the size of the window; EGL_NO_SURFACE (with EGL's error set) when it cannot be made.
EGLSurface EglCreateWindowSurface(EGLDisplay display, EGLConfig config, HWND window);
// Why the window system cannot give EGL a configuration to draw with, for the message when EGL
// finds none; empty when the back end sees nothing wrong.
std::string EglConfigurationTrouble();
