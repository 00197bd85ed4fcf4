// 16.16 fixed-point matrices and vectors for glLoadMatrixx / glMultMatrixx: table trigonometry,
// the matrix product, rotations, a perspective and a look-at matrix. Angles are 16.16 radians.
// Integer arithmetic with 64-bit intermediates throughout; results outside 32 bits wrap.
#pragma once

#include <GLES/gl.h>

#include <array>
#include <cstdint>

inline constexpr GLfixed FIXED_ONE = 0x10000;
inline constexpr GLfixed FIXED_PI = 0x3243F;
inline constexpr GLfixed FIXED_TWO_PI = 0x6487E;

struct FixedVector3 {
    GLfixed x, y, z;
};

// Element m[4c + r] sits in row r, column c: the order glLoadMatrixx takes.
struct FixedMatrix {
    GLfixed m[16];
    GLfixed& operator[](int i) { return m[i]; }
    const GLfixed& operator[](int i) const { return m[i]; }
};

// Entry i holds the function at i * 2pi / 1023, so entry 1023 repeats entry 0 and is never read.
// Filled during static initialisation; nothing may read them from another static initialiser.
using FixedTable = std::array<GLfixed, 1024>;
extern const FixedTable g_fixedCosTable;
extern const FixedTable g_fixedSinTable;
extern const FixedTable g_fixedTanTable;

// Sums and differences wrap, as the handset's 32-bit registers do; a plain int sum that
// overflows would be undefined.
inline GLfixed FixedAdd(GLfixed a, GLfixed b) {
    return static_cast<GLfixed>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline GLfixed FixedSub(GLfixed a, GLfixed b) {
    return static_cast<GLfixed>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// A float as 16.16: times 65536 in single precision, truncated toward zero. Values beyond the
// 32-bit range saturate and NaN gives 0, where a bare cast would be undefined.
inline GLfixed FloatToFixed(float value) {
    const float scaled = value * 65536.0f;
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 2147483648.0f)
        return INT32_MAX;
    if (scaled < -2147483648.0f)
        return INT32_MIN;
    return static_cast<GLfixed>(scaled);
}

// Whole units as 16.16: shifted left by 16 in 32-bit arithmetic, the bits pushed past the top
// dropped (exact while |whole| < 32768).
inline GLfixed IntToFixed(std::int32_t whole) {
    return static_cast<GLfixed>(static_cast<std::uint32_t>(whole) << 16);
}

// Truncates toward zero, not toward minus infinity; the low 32 bits are kept (wrapping).
inline GLfixed FixedMul(GLfixed a, GLfixed b) {
    std::int64_t product = std::int64_t{a} * b;
    if (product < 0)
        product += 65535;
    return static_cast<GLfixed>(product >> 16);
}

// Truncates toward zero and keeps the low 32 bits, so FixedDiv(FIXED_ONE, 1) wraps to 0.
// Division by zero saturates to the sign of a (0 for 0/0): the limit, with no trap.
inline GLfixed FixedDiv(GLfixed a, GLfixed b) {
    if (b == 0)
        return a > 0 ? INT32_MAX : (a < 0 ? INT32_MIN : 0);
    return static_cast<GLfixed>(std::int64_t{a} * 65536 / b);
}

// Index of the fraction of a turn; always within 0..1022, whatever the sign of the angle.
inline int FixedAngleIndex(GLfixed angle) {
    const std::uint32_t fraction =
        static_cast<std::uint32_t>(FixedDiv(angle, FIXED_TWO_PI)) & 0xFFFF;
    return static_cast<int>((fraction * 1023) >> 16);
}

// Negation that wraps (the most negative value stays itself) instead of overflowing.
inline GLfixed FixedNegate(GLfixed a) {
    return static_cast<GLfixed>(0u - static_cast<std::uint32_t>(a));
}

inline GLfixed FixedCos(GLfixed angle) {
    return g_fixedCosTable[FixedAngleIndex(angle < 0 ? FixedNegate(angle) : angle)];
}

// A negative angle is looked up at pi + |angle|, so FixedSin(-1) is entry 511 (201), not -0.
inline GLfixed FixedSin(GLfixed angle) {
    if (angle < 0)
        angle = static_cast<GLfixed>(static_cast<std::uint32_t>(FIXED_PI) -
                                     static_cast<std::uint32_t>(angle));
    return g_fixedSinTable[FixedAngleIndex(angle)];
}

inline GLfixed FixedTan(GLfixed angle) {
    if (angle >= 0)
        return g_fixedTanTable[FixedAngleIndex(angle)];
    return -g_fixedTanTable[FixedAngleIndex(FixedNegate(angle))];
}

// result = b * a in column-major reading (a acts first); result may be a or b.
FixedMatrix& FixedMatrixMultiply(FixedMatrix& result, const FixedMatrix& a, const FixedMatrix& b);

// x' = c x - s z, z' = s x + c z.
void FixedMatrixRotateY(FixedMatrix& m, GLfixed angle);

// x' = c x + s y, y' = -s x + c y.
void FixedMatrixRotateZ(FixedMatrix& m, GLfixed angle);

// fovy is the whole vertical angle. Landscape turns the image a quarter turn. Degenerate inputs
// (a zero half-angle tangent, a zero aspect, zNear == zFar) give the identity, so multiplying by
// the result leaves the current matrix as it was.
void FixedMatrixPerspective(FixedMatrix& m, GLfixed fovy, GLfixed aspect, GLfixed zNear,
                            GLfixed zFar, bool landscape);

// result may be a or b.
void FixedVectorCross(FixedVector3& result, const FixedVector3& a, const FixedVector3& b);

// dst may be src. A zero vector stays zero.
void FixedVectorNormalize(FixedVector3& dst, const FixedVector3& src);

// The side vector is not renormalised: the rotation is orthonormal only when up is perpendicular
// to the view direction.
FixedMatrix& FixedMatrixLookAt(FixedMatrix& m, const FixedVector3& eye, const FixedVector3& centre,
                               const FixedVector3& up);
