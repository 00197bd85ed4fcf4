/*
 * Pins the fixed-point maths to exact raw integers, where 65536 stands for 1.0, so a change in
 * rounding, wrapping or table lookup shows even in the last bit. The tests go from the
 * trigonometric tables through scalar arithmetic to matrices and vectors, whose expected values
 * build on the earlier results. Destinations start out filled with junk so that an element left
 * unwritten is caught. Functions that may write over their own input are run both with a separate
 * result and in place.
 */
#include "toolkit/fixed_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace {

using ::testing::TestWithParam;
using ::testing::Values;

// The braces zero the matrix before the diagonal is set. Translation sits in elements 12 to 14, so
// a column occupies four neighbouring elements.
FixedMatrix Identity() {
    FixedMatrix m{};
    m[0] = m[5] = m[10] = m[15] = FIXED_ONE;
    return m;
}

// Garbage in every element, so a function that forgets one shows it.
FixedMatrix Garbage() {
    FixedMatrix m;
    for (GLfixed& e : m.m)
        e = 0x55555555;
    return m;
}

// EXPECT is used rather than ASSERT so that one failure lists all the wrong elements with their
// indices.
void ExpectMatrix(const FixedMatrix& actual, const FixedMatrix& expected) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(actual[i], expected[i]) << "element " << i;
}

void ExpectVector(const FixedVector3& actual, const FixedVector3& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

TEST(FixedTables, HoldTheGeneratedValuesAtTheCheckRows) {
    struct Row {
        int i;
        GLfixed cos, sin, tan;
    };
    // The 1024 entries span a whole turn with both ends included, so one step is 1/1023 of a turn:
    // entry 341 is exactly a third, with cosine -32768, and entry 1023 repeats entry 0. Tangents
    // have a precision of their own: 65535 / 301 would give about 14268776 at entry 255, not
    // 14226933.
    const Row rows[] = {
        {0, 65536, 0, 0},
        {1, 65534, 402, 402},
        {2, 65531, 805, 805},
        {255, 301, 65535, 14226933},
        {256, -100, 65535, -42678344},
        {341, -32768, 56755, -113511},
        {511, -65535, 201, -201},
        {512, -65535, -201, 201},
        {767, -100, -65535, 42683204},
        {768, 301, -65535, -14226025},
        {1022, 65534, -402, -402},
        {1023, 65536, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.i);
        EXPECT_EQ(g_fixedCosTable[row.i], row.cos);
        EXPECT_EQ(g_fixedSinTable[row.i], row.sin);
        EXPECT_EQ(g_fixedTanTable[row.i], row.tan);
    }
}

// Results are table entries as they stand, with no interpolation: the quarter turn 102943 gives
// exactly the three values of row 255.
TEST(FixedTrig, LooksUpTheTableByTheFractionOfATurn) {
    struct Case {
        GLfixed angle, cos, sin, tan;
    };
    const Case cases[] = {
        {0, 65536, 0, 0},
        {FIXED_TWO_PI, 65536, 0, 0},       // a whole turn is entry 0 again
        {102943, 301, 65535, 14226933},    // a quarter turn: entry 255, not 0, 1, infinity
        {-102943, 301, -65535, -14226933}, // cos of |a|, sin at pi + |a|, tan negated
        {1, 65536, 0, 0},
        {-1, 65536, 201, 0},             // sin at pi + 1 lands on entry 511
        {INT_MIN, 20098, 62315, 203397}, // |a| and pi - a wrap; the index stays in range
        {INT_MAX, 20481, 62253, 199198},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(FixedCos(c.angle), c.cos);
        EXPECT_EQ(FixedSin(c.angle), c.sin);
        EXPECT_EQ(FixedTan(c.angle), c.tan);
    }
}

TEST(FixedArithmetic, TruncatesTowardZeroAndWraps) {
    struct Case {
        GLfixed a, b, product, quotient;
    };
    // A product is divided by 65536 and a quotient's numerator multiplied by it, both in wider
    // arithmetic. For -5 and 65537 the exact results are about -5.00008 and -4.99992, cut to -5
    // and -4. INT_MAX squared over 65536 is just above 2^46 - 2^16, whose low 32 bits read as
    // -65536.
    const Case cases[] = {
        {3 * FIXED_ONE, 2 * FIXED_ONE, 6 * FIXED_ONE, 98304},
        {-1, 1, 0, -FIXED_ONE},        // -1/65536 of a unit truncates to 0
        {-5, 65537, -5, -4},           // toward zero, not toward minus infinity
        {FIXED_ONE, 3, 3, 1431655765}, // 2^32 / 3
        {-FIXED_ONE, 3, -3, -1431655765},
        {FIXED_ONE, 1, 1, 0},                      // 2^32 keeps its low 32 bits
        {INT_MAX, INT_MAX, -FIXED_ONE, FIXED_ONE}, // the product wraps
        {5, 0, 0, INT_MAX},                        // division by zero saturates
        {-5, 0, 0, INT_MIN},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(FixedMul(c.a, c.b), c.product);
        EXPECT_EQ(FixedDiv(c.a, c.b), c.quotient);
    }
}

TEST(FloatToFixedTest, TruncatesTowardZeroAndSaturates) {
    struct Case {
        const char* what;
        float value;
        GLfixed fixed;
    };
    // 1.3333334 x 65536 is about 87381.3, cut to 87381. -32768 is still exactly representable, so
    // it must convert and not merely saturate. Converting a NaN or an out-of-range float to an
    // integer is undefined in C++, so those need handling before the cast.
    const Case cases[] = {
        {"one", 1.0f, FIXED_ONE},
        {"four thirds", 1.3333334f, 87381},
        {"toward zero, not down to -2", -1.5f / 65536, -1},
        {"lowest in range", -32768.0f, INT_MIN},
        {"too high", 40000.0f, INT_MAX},
        {"too low", -40000.0f, INT_MIN},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FloatToFixed(c.value), c.fixed);
    }
}

TEST(FixedMatrixMultiplyTest, AppliesTheFirstMatrixFirst) {
    FixedMatrix translate = Identity();
    translate[12] = 1 * FIXED_ONE;
    translate[13] = 2 * FIXED_ONE;
    translate[14] = 3 * FIXED_ONE;
    FixedMatrix scale = Identity();
    scale[0] = scale[5] = scale[10] = 2 * FIXED_ONE;

    FixedMatrix result = Garbage();
    // The function returns its destination, which lets calls be chained. With the order swapped,
    // the translation would stay at 1, 2, 3 instead of doubling to 2, 4, 6.
    EXPECT_EQ(&FixedMatrixMultiply(result, translate, scale), &result);
    // Moved first, then scaled: the move doubles too.
    ExpectMatrix(
        result, {131072, 0, 0, 0, 0, 131072, 0, 0, 0, 0, 131072, 0, 131072, 262144, 393216, 65536});
}

// Says which operands share storage with the result.
enum class Alias { None, ResultIsA, ResultIsB, AllThree };

class FixedMatrixMultiplyAlias : public TestWithParam<Alias> {};

TEST_P(FixedMatrixMultiplyAlias, GivesTheSameProductAsASeparateResult) {
    // Two dense matrices with no symmetry, so any element read after being overwritten shows.
    FixedMatrix a, b;
    // Entries stay within about 1.25 in size, so no sum of four products overflows, and the small
    // added terms give the low bits something to truncate. For i = 1, a is 2 x 16384 + 1 = 32769
    // and b is -12288 - 3 = -12291.
    for (int i = 0; i < 16; ++i) {
        a[i] = (i * 7 % 11 - 5) * 16384 + i;
        b[i] = (i * 5 % 13 - 6) * 12288 - 3 * i;
    }
    FixedMatrix expected;
    // With all three the same, the product is a times a, so the reference must be computed from a
    // alone.
    const bool square = GetParam() == Alias::AllThree;
    FixedMatrixMultiply(expected, a, square ? a : b);

    FixedMatrix result;
    switch (GetParam()) {
    case Alias::None:
        FixedMatrixMultiply(result, a, b);
        break;
    case Alias::ResultIsA:
        result = a;
        FixedMatrixMultiply(result, result, b);
        break;
    case Alias::ResultIsB:
        result = b;
        FixedMatrixMultiply(result, a, result);
        break;
    case Alias::AllThree:
        result = a;
        FixedMatrixMultiply(result, result, result);
        break;
    }
    ExpectMatrix(result, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, FixedMatrixMultiplyAlias,
                         Values(Alias::None, Alias::ResultIsA, Alias::ResultIsB, Alias::AllThree));

TEST(FixedRotation, FillsEveryElementFromTheTable) {
    // At the table's quarter turn c = 301 and s = 65535.
    FixedMatrix m = Garbage();
    // In this layout (1, 0, 0) goes to about (0, 0, 1), the opposite sense to OpenGL's glRotate
    // about y.
    FixedMatrixRotateY(m, 102943);
    ExpectMatrix(m, {301, 0, 65535, 0, 0, 65536, 0, 0, -65535, 0, 301, 0, 0, 0, 0, 65536});

    m = Garbage();
    // Here (1, 0, 0) goes to about (0, -1, 0), so a positive angle turns clockwise.
    FixedMatrixRotateZ(m, 102943);
    ExpectMatrix(m, {301, -65535, 0, 0, 65535, 301, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536});
}

TEST(FixedMatrixPerspectiveTest, MatchesTheWorkedValuesInBothOrientations) {
    struct Case {
        bool landscape;
        FixedMatrix expected;
    };
    // Near is 10 and far 1200: m[10] is -1210 / 1190 = -1.0168, or -66637, and m[14] is about
    // -20.17. In landscape the scale 160836 is multiplied by 301 / 65536 to give 738 and by 65535
    // / 65536 to give 160833.
    const Case cases[] = {
        {false, {160836, 0, 0, 0, 0, 160836, 0, 0, 0, 0, -66637, -65536, 0, 0, -1321720, 0}},
        // The quarter turn (x, y) -> (-y, x), with cos(-pi/2) = 301 leaking into m[0] and m[5].
        {true, {738, 160833, 0, 0, -160833, 738, 0, 0, 0, 0, -66637, -65536, 0, 0, -1321720, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.landscape);
        FixedMatrix m = Garbage();
        FixedMatrixPerspective(m, 51471, FIXED_ONE, 655360, 78643200, c.landscape);
        ExpectMatrix(m, c.expected);
    }
}

TEST(FixedMatrixPerspectiveTest, DegenerateInputsGiveTheIdentity) {
    struct Case {
        const char* what;
        GLfixed fovy, aspect, zNear, zFar;
        bool landscape;
    };
    // Each row makes some divisor zero. Half of 800 is 400, less than the first table step of
    // about 402, so its tangent is 0. An aspect of raw 1 has the inverse 2^32, whose low 32 bits
    // are 0.
    const Case cases[] = {
        {"zero field of view", 0, FIXED_ONE, 655360, 78643200, false},
        {"half angle below one table step", 800, FIXED_ONE, 655360, 78643200, false},
        {"zero aspect", 51471, 0, 655360, 78643200, false},
        {"zero aspect, landscape", 51471, 0, 655360, 78643200, true},
        {"aspect whose inverse wraps to zero", 51471, 1, 655360, 78643200, true},
        {"near equals far", 51471, FIXED_ONE, 655360, 655360, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedMatrix m = Garbage();
        FixedMatrixPerspective(m, c.fovy, c.aspect, c.zNear, c.zFar, c.landscape);
        ExpectMatrix(m, Identity());
    }
}

TEST(FixedVectorCrossTest, ComputesTheCrossProductEvenInPlace) {
    struct Case {
        FixedVector3 a, b, expected;
    };
    // The last row is (1, 2, 3) x (4, 5, 6) = (-3, 6, -3). The first two show that swapping the
    // operands flips the sign.
    const Case cases[] = {
        {{FIXED_ONE, 0, 0}, {0, FIXED_ONE, 0}, {0, 0, FIXED_ONE}},
        {{0, FIXED_ONE, 0}, {FIXED_ONE, 0, 0}, {0, 0, -FIXED_ONE}},
        {{65536, 131072, 196608}, {262144, 327680, 393216}, {-196608, 393216, -196608}},
    };
    for (const Case& c : cases) {
        FixedVector3 result{1, 2, 3};
        FixedVectorCross(result, c.a, c.b);
        ExpectVector(result, c.expected);

        // Each component needs two components of both inputs, so writing x straight into an
        // operand would spoil y and z.
        FixedVector3 intoA = c.a;
        FixedVectorCross(intoA, intoA, c.b);
        ExpectVector(intoA, c.expected);

        FixedVector3 intoB = c.b;
        FixedVectorCross(intoB, c.a, intoB);
        ExpectVector(intoB, c.expected);
    }
}

TEST(FixedVectorNormalizeTest, ScalesToUnitLengthEvenInPlace) {
    struct Case {
        const char* what;
        FixedVector3 src, expected;
    };
    // Results may sit a unit or so from the ideal: 0.8 is 52428.8 but 52430 is expected. The
    // smallest step must still reach full length, and INT_MIN has no positive counterpart in 32
    // bits.
    const Case cases[] = {
        {"3, 4, 0", {3 * FIXED_ONE, 4 * FIXED_ONE, 0}, {39321, 52430, 0}},
        {"-3, -4, 0", {-3 * FIXED_ONE, -4 * FIXED_ONE, 0}, {-39321, -52430, 0}},
        {"1, 1, 1", {FIXED_ONE, FIXED_ONE, FIXED_ONE}, {37838, 37838, 37838}},
        {"unit", {0, FIXED_ONE, 0}, {0, FIXED_ONE, 0}},
        {"smallest step", {0, 0, -1}, {0, 0, -FIXED_ONE}},
        {"zero stays zero", {0, 0, 0}, {0, 0, 0}},
        // An L1 length past 32768.0 must not wrap into a negative or zero divisor.
        {"30000, 30000, 0", {1966080000, 1966080000, 0}, {46341, 46341, 0}},
        {"most negative", {INT_MIN, INT_MIN, 0}, {-46341, -46341, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedVector3 dst{7, 8, 9};
        FixedVectorNormalize(dst, c.src);
        ExpectVector(dst, c.expected);

        FixedVector3 inPlace = c.src;
        FixedVectorNormalize(inPlace, inPlace);
        ExpectVector(inPlace, c.expected);
    }
}

TEST(FixedMatrixLookAtTest, MatchesTheWorkedView) {
    // The eye is at (0, 45, 120) looking at (0, 20, -1), so the unit direction f is about (0,
    // -0.202, -0.979). The side vector f x up keeps its length of 0.979, hence 64181 and not 65536
    // in m[0], and the up row is scaled likewise. The last column holds each row's negated product
    // with the eye.
    const FixedVector3 eye{0, 2949120, 7864320};
    const FixedVector3 centre{0, 1310720, -65536};
    const FixedVector3 up{0, FIXED_ONE, 0};
    FixedMatrix m = Garbage();
    EXPECT_EQ(&FixedMatrixLookAt(m, eye, centre, up), &m);
    ExpectMatrix(
        m, {64181, 0, 0, 0, 0, 62854, 13259, 0, 0, -12984, 64181, 0, 0, -1270350, -8298375, 65536});
}

TEST(FixedMatrixLookAtTest, DegenerateViewsBuildFromWhatTheyHave) {
    struct Case {
        const char* what;
        FixedVector3 eye, centre, up;
        FixedMatrix expected;
    };
    const Case cases[] = {
        // No direction: the rotation is all zero, so only m[15] survives.
        {"eye on centre",
         {FIXED_ONE, 2 * FIXED_ONE, 3 * FIXED_ONE},
         {FIXED_ONE, 2 * FIXED_ONE, 3 * FIXED_ONE},
         {0, FIXED_ONE, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65536}},
        // No up: only the view row -f is left.
        {"zero up",
         {0, 0, 5 * FIXED_ONE},
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65536, 0, 0, 0, -327680, 65536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedMatrix m = Garbage();
        FixedMatrixLookAt(m, c.eye, c.centre, c.up);
        ExpectMatrix(m, c.expected);
    }
}

} // namespace
