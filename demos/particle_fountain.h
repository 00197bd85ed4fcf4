// Demo32, the start-up demo: a fountain of up to 100 glowing particles over a slowly turning
// textured floor, with a dimmed mirror image below the floor, for 500 frames.
#pragma once

#include "demos/demo.h"
#include "toolkit/fixed_math.h"

#include <GLES/gl.h>

struct FountainParticle {
    GLfixed x, y, z;
    GLfixed vx, vy, vz; // units per unit of simulated time
    GLfixed r, g, b;    // current colour, 0 to 255.0 a channel
    GLfixed age, life;  // simulated time lived, and the lifetime
    float mass;         // always 100.0
    GLfixed size;       // half the edge of the particle's square
    GLfixed r0, g0, b0; // colour at birth
    GLfixed r1, g1, b1; // at mid-life
    GLfixed r2, g2, b2; // at the end of life
};

// The records the demo index lists.
extern const Demo g_demo32;

void OnDemo32(HWND window);

// Gives p a new life from sixteen random draws.
void SpawnFountainParticle(FountainParticle& p);
// Advances p by one step of dt under force; true when p has reached the end of its life.
bool UpdateFountainParticle(FountainParticle& p, GLfixed dt, const FixedVector3& force);
