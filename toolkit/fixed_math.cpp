#include "toolkit/fixed_math.h"

#include <cmath>

namespace {

// The angle and the value are each rounded to single precision before scaling; that rounding
// is what makes the entries near the poles of the tangent come out as they do.
FixedTable MakeFixedTable(double (*function)(double)) {
    FixedTable table{};
    const float twoPi = 6.2831855f;
    for (int i = 0; i < 1024; ++i) {
        const float angle = static_cast<float>(i * static_cast<double>(twoPi) / 1023);
        const float value = static_cast<float>(function(angle));
        table[i] = static_cast<GLfixed>(value * 65536.0f);
    }
    return table;
}

std::int64_t Abs64(GLfixed a) {
    return a < 0 ? -std::int64_t{a} : std::int64_t{a};
}

void SetIdentity(FixedMatrix& m) {
    m = FixedMatrix{};
    m[0] = m[5] = m[10] = m[15] = FIXED_ONE;
}

} // namespace

const FixedTable g_fixedCosTable = MakeFixedTable([](double x) { return std::cos(x); });
const FixedTable g_fixedSinTable = MakeFixedTable([](double x) { return std::sin(x); });
const FixedTable g_fixedTanTable = MakeFixedTable([](double x) { return std::tan(x); });

FixedMatrix& FixedMatrixMultiply(FixedMatrix& result, const FixedMatrix& a, const FixedMatrix& b) {
    FixedMatrix product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            GLfixed sum = FixedMul(a[4 * i], b[j]);
            sum = FixedAdd(sum, FixedMul(a[4 * i + 1], b[4 + j]));
            sum = FixedAdd(sum, FixedMul(a[4 * i + 2], b[8 + j]));
            sum = FixedAdd(sum, FixedMul(a[4 * i + 3], b[12 + j]));
            product[4 * i + j] = sum;
        }
    }
    result = product;
    return result;
}

void FixedMatrixRotateY(FixedMatrix& m, GLfixed angle) {
    const GLfixed c = FixedCos(angle);
    const GLfixed s = FixedSin(angle);
    m = FixedMatrix{};
    m[0] = c;
    m[2] = s;
    m[8] = -s;
    m[10] = c;
    m[5] = m[15] = FIXED_ONE;
}

void FixedMatrixRotateZ(FixedMatrix& m, GLfixed angle) {
    const GLfixed c = FixedCos(angle);
    const GLfixed s = FixedSin(angle);
    m = FixedMatrix{};
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
    m[10] = m[15] = FIXED_ONE;
}

void FixedMatrixPerspective(FixedMatrix& m, GLfixed fovy, GLfixed aspect, GLfixed zNear,
                            GLfixed zFar, bool landscape) {
    if (landscape && aspect != 0)
        aspect = FixedDiv(FIXED_ONE, aspect);
    const GLfixed t = FixedTan(FixedMul(fovy, 32768));
    const GLfixed depth = FixedSub(zNear, zFar);
    // An aspect of 1/65536 inverts to 2^32, which wraps to a zero aspect too.
    if (aspect == 0 || t == 0 || depth == 0) {
        SetIdentity(m);
        return;
    }
    const GLfixed f = FixedDiv(FIXED_ONE, t);
    m = FixedMatrix{};
    m[0] = FixedDiv(f, aspect);
    m[5] = f;
    m[10] = FixedDiv(FixedAdd(zNear, zFar), depth);
    m[11] = -FIXED_ONE;
    // Doubled by a one-bit shift, which wraps.
    const GLfixed half = FixedMul(FixedDiv(zFar, depth), zNear);
    m[14] = static_cast<GLfixed>(static_cast<std::uint32_t>(half) << 1);
    if (landscape) {
        // A quarter turn by the table: cos(-pi/2) comes out as 301, not 0.
        const FixedMatrix copy = m;
        FixedMatrix r;
        FixedMatrixRotateZ(r, -102943);
        FixedMatrixMultiply(m, copy, r);
    }
}

void FixedVectorCross(FixedVector3& result, const FixedVector3& a, const FixedVector3& b) {
    const FixedVector3 cross{
        FixedSub(FixedMul(a.y, b.z), FixedMul(a.z, b.y)),
        FixedSub(FixedMul(a.z, b.x), FixedMul(a.x, b.z)),
        FixedSub(FixedMul(a.x, b.y), FixedMul(a.y, b.x)),
    };
    result = cross;
}

void FixedVectorNormalize(FixedVector3& dst, const FixedVector3& src) {
    // The L1 length is summed in 64 bits: in 32 bits a vector of L1 length 32768.0 or more
    // would wrap to a negative or zero divisor and come out reversed or undivided.
    const std::int64_t l1 = Abs64(src.x) + Abs64(src.y) + Abs64(src.z);
    if (l1 == 0) {
        dst = src;
        return;
    }
    // Each component of the prescaled vector lies in [-1, 1], so the squares cannot overflow.
    const GLfixed x1 = static_cast<GLfixed>(std::int64_t{src.x} * 65536 / l1);
    const GLfixed y1 = static_cast<GLfixed>(std::int64_t{src.y} * 65536 / l1);
    const GLfixed z1 = static_cast<GLfixed>(std::int64_t{src.z} * 65536 / l1);
    const GLfixed q = FixedMul(z1, z1) + FixedMul(y1, y1) + FixedMul(x1, x1);
    const float squared = static_cast<float>(q) * 1.52587890625e-05f;
    const GLfixed length = static_cast<GLfixed>(std::sqrt(static_cast<double>(squared)) * 65536.0);
    const GLfixed inverse = FixedDiv(FIXED_ONE, length);
    dst = FixedVector3{FixedMul(x1, inverse), FixedMul(y1, inverse), FixedMul(z1, inverse)};
}

FixedMatrix& FixedMatrixLookAt(FixedMatrix& m, const FixedVector3& eye, const FixedVector3& centre,
                               const FixedVector3& up) {
    FixedVector3 f{FixedSub(centre.x, eye.x), FixedSub(centre.y, eye.y), FixedSub(centre.z, eye.z)};
    FixedVectorNormalize(f, f);
    FixedVector3 u;
    FixedVectorNormalize(u, up);
    FixedVector3 s;
    FixedVectorCross(s, f, u);
    FixedVector3 u2;
    FixedVectorCross(u2, s, f);

    m = FixedMatrix{};
    m[0] = s.x;
    m[4] = s.y;
    m[8] = s.z;
    m[1] = u2.x;
    m[5] = u2.y;
    m[9] = u2.z;
    m[2] = FixedNegate(f.x);
    m[6] = FixedNegate(f.y);
    m[10] = FixedNegate(f.z);
    m[15] = FIXED_ONE;

    FixedMatrix t{};
    t[0] = t[5] = t[10] = t[15] = FIXED_ONE;
    t[12] = FixedNegate(eye.x);
    t[13] = FixedNegate(eye.y);
    t[14] = FixedNegate(eye.z);
    // The rotation acts after the move by -eye.
    return FixedMatrixMultiply(m, t, m);
}
