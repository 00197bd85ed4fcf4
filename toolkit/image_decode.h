// Pictures decoded through the imaging service: the process-wide factory and image slot, and
// the decode of a file into a caller's RGB565 buffer.
#pragma once

#include "platform/imaging.h"

// Empty at start; created by CreateSharedImagingFactory at the start of the demos that use it.
extern IImagingFactory* g_imagingFactory;
// Holds an image only between its creation and its release; empty otherwise.
extern IImage* g_decodedImage;

// CoInitializeEx for the multithreaded apartment, and only if that succeeds a new factory in
// g_imagingFactory. An earlier factory there is released, so repeated demo runs do not leak one.
// Returns the result of the factory's creation (or of CoInitializeEx when that failed).
HRESULT CreateSharedImagingFactory();

// Releases the image in g_decodedImage, if any, and leaves the slot empty.
void ReleaseDecodedImage();

// Decodes the picture at `path` (a device path) scaled to width x height into `pixels`, which
// holds width * height RGB565 pixels, top row first. 1 on success; -1 on failure, with `pixels`
// untouched, nothing left alive and g_decodedImage empty.
int DecodeImageToRGB565(const WCHAR* path, void* pixels, int width, int height);
