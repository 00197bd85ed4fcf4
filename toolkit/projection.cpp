/*
 * Computes projection and viewing transforms and hands them to GL. SetPerspective derives the
 * frustum edges in 16.16, while MultPerspective and LookAt fill column-major float matrices.
 * LookAt gets its axes from CrossProduct and NormalizeVector. Nothing is kept here between calls.
 */
#include "toolkit/projection.h"

#include "toolkit/fixed_math.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Half a degree in radians, a little under pi / 360.
constexpr float HALF_DEGREE = 0.008726656436920166f;
// Pins the exact bits, so an edit to the literal that changes the rounding stops the build.
static_assert(std::bit_cast<std::uint32_t>(HALF_DEGREE) == 0x3C0EFA40);

// 3.1415 / 180, not pi / 180: the cotangent comes out a shade above cot(fovy / 2).
constexpr double DEGREE = 3.1415 / 180;
static_assert(std::bit_cast<std::uint64_t>(DEGREE) == 0x3F91DF24171EA105);

// A 64-bit product of two 16.16 values, shifted arithmetically: rounds toward minus infinity,
// so left may lie one unit further out than right.
GLfixed MulShift(GLfixed a, GLfixed b) {
    // Widening before the multiplication avoids 32-bit overflow. Raw values 1 and 1 give 0, but -1
    // and 1 give -1.
    return static_cast<GLfixed>((std::int64_t{a} * b) >> 16);
}

} // namespace

void SetPerspective(GLfloat fovy, GLfloat aspect, GLfloat zNear, GLfloat zFar) {
    const GLfixed aspectX = FloatToFixed(aspect);
    const GLfixed nearX = FloatToFixed(zNear);
    const float halfAngle = fovy * HALF_DEGREE;
    const float t = static_cast<float>(std::tan(static_cast<double>(halfAngle)));
    const GLfixed tanX = FloatToFixed(t);
    const GLfixed farX = FloatToFixed(zFar);

    const GLfixed top = MulShift(nearX, tanX);
    const GLfixed bottom = FixedNegate(top);
    const GLfixed right = MulShift(top, aspectX);
    // Scaled from bottom instead of negating right, which is where the one-unit difference comes
    // from.
    const GLfixed left = MulShift(bottom, aspectX);
    glFrustumx(left, right, bottom, top, nearX, farX);
}

void MultPerspective(GLfloat fovy, GLfloat aspect, GLfloat zNear, GLfloat zFar) {
    const float radians = static_cast<float>(static_cast<double>(fovy * 0.5f) * DEGREE);
    const float deltaZ = zFar - zNear;
    const float sine = static_cast<float>(std::sin(static_cast<double>(radians)));
    // Tested before the divisions below, each of which uses one of these values.
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return;
    const float cotangent = static_cast<float>(std::cos(static_cast<double>(radians)) / sine);

    GLfloat m[16] = {};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    // With zNear 1 and zFar 3, m[10] is -2 and m[14] is -3. Since m[11] makes w equal -z, depth
    // runs from -1 at the near plane to 1 at the far plane.
    m[10] = -((zNear + zFar) * (1 / deltaZ));
    m[11] = -1;
    m[14] = ((1 / deltaZ) * zNear) * zFar * -2;
    m[15] = 0;
    glMultMatrixf(m);
}

void SetOrthoProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const GLfixed extent = 20 * FIXED_ONE;
    glOrthox(-extent, extent, -extent, extent, -extent, extent);
    glMatrixMode(GL_MODELVIEW);
}

// The eye must differ from the centre and up must not be parallel to the view direction; otherwise
// s and u are zero and the matrix flattens everything.
void LookAt(GLfloat eyeX, GLfloat eyeY, GLfloat eyeZ, GLfloat centreX, GLfloat centreY,
            GLfloat centreZ, GLfloat upX, GLfloat upY, GLfloat upZ) {
    Vector3 f{centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    NormalizeVector(f);
    const Vector3 up{upX, upY, upZ};
    Vector3 s;
    CrossProduct(f, up, s);
    NormalizeVector(s);
    // s and f are unit and perpendicular, so u needs no normalising.
    Vector3 u;
    CrossProduct(s, f, u);

    GLfloat m[16] = {};
    m[0] = s.x;
    m[4] = s.y;
    m[8] = s.z;
    m[1] = u.x;
    m[5] = u.y;
    m[9] = u.z;
    m[2] = -f.x;
    m[6] = -f.y;
    m[10] = -f.z;
    m[15] = 1;
    glMultMatrixf(m);
    // Multiplied last, so it acts on vertices first: the eye moves to the origin before the axes
    // turn.
    glTranslatef(-eyeX, -eyeY, -eyeZ);
}

void NormalizeVector(Vector3& v) {
    const float sum = (v.x * v.x + v.y * v.y) + v.z * v.z;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (length == 0.0f)
        return;
    const float k = 1 / length;
    v.x *= k;
    v.y *= k;
    v.z *= k;
}

void CrossProduct(const Vector3& a, const Vector3& b, Vector3& out) {
    // Written before a.x and b.x are read below, hence the ban on aliasing.
    out.x = a.y * b.z - a.z * b.y;
    out.y = a.z * b.x - a.x * b.z;
    out.z = a.x * b.y - a.y * b.x;
}
