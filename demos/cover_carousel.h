// The cover carousel: ten covers on a ring that turns a tenth of a revolution at a time,
// bringing one cover after another to the front, where it spins about its own vertical axis.
// Demo29 shows the music folder's covers, Demo28 ten built-in pictures; both drive one ring.
#pragma once

#include "demos/demo.h"

#include <GLES/gl.h>

// The ring's state, shared by Demo28 and Demo29 and kept from one run to the next.
extern float g_carouselAngle;       // degrees about Y
extern float g_carouselTargetAngle; // where the ring stops turning
extern float g_carouselStep;        // degrees per frame while turning
extern BOOL g_carouselTurning;
extern float g_carouselSelected; // slot 0-9, compared with the slot counter as a float
extern float g_carouselPrevious; // slot selected before; 10 (no slot) at start
extern float g_carouselFlip;     // spin of the selected and previous covers, degrees

// The cover quad, a triangle strip of four GLfixed vertices: x, y, z and s, t.
extern const GLfixed g_coverQuadVertices[12];
extern const GLfixed g_coverQuadTexCoords[8];

extern GLuint g_builtinCoverTextures[10];

// The records the demo index lists.
extern const Demo g_demo28, g_demo29;

// Demo29: the covers of the next ten tracks of the music folder, 100 frames.
void OnDemo29(HWND window);
// Demo28: the ten built-in covers, 1000 frames.
void OnDemo28(HWND window);

// One frame's ring motion: while turning, the angle moves on by the step, 360 and -360 fold to
// 0, and the ring stops on reaching its target.
void TurnCarousel();
// Selects the next cover: the ring's target moves on 36 degrees, the selected slot one back.
void StepCarouselSelection();
// The Y turn that makes slot `slot` face the viewer wherever the ring stands.
float CarouselFaceAngle(int slot, float ringAngle);
