// View set-ups shared by the demos. Apart from SetOrthoProjection, each multiplies onto the
// current matrix: callers select the matrix mode and load the identity themselves.
#pragma once

#include <GLES/gl.h>

struct Vector3 {
    GLfloat x, y, z;
};

// Vertical field of view in degrees, worked out in 16.16 and applied with glFrustumx. Nothing is
// checked: GL rejects a frustum with zNear <= 0 and leaves the matrix alone.
void SetPerspective(GLfloat fovy, GLfloat aspect, GLfloat zNear, GLfloat zFar);

// The same projection as a float matrix through glMultMatrixf; no call at all when zFar == zNear,
// the field of view has a zero sine or the aspect is zero.
void MultPerspective(GLfloat fovy, GLfloat aspect, GLfloat zNear, GLfloat zFar);

// Replaces the projection with the box of +-20 on every axis and selects GL_MODELVIEW.
void SetOrthoProjection();

void LookAt(GLfloat eyeX, GLfloat eyeY, GLfloat eyeZ, GLfloat centreX, GLfloat centreY,
            GLfloat centreZ, GLfloat upX, GLfloat upY, GLfloat upZ);

// A zero vector is left unchanged.
void NormalizeVector(Vector3& v);

// out must be neither a nor b.
void CrossProduct(const Vector3& a, const Vector3& b, Vector3& out);
