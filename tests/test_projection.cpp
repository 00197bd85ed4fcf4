// The helpers' GL calls are redirected to the recorders below (see projection.cmake), so the
// exact arguments can be checked without a context.
#include "toolkit/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One recorded call. Fixed-point arguments go in fixed, float ones in floats and glMatrixMode's
// argument in mode; whatever a call does not use stays empty or 0.
struct GlCall {
    std::string name;
    std::vector<GLfixed> fixed;
    std::vector<GLfloat> floats;
    GLenum mode = 0;
};

// Shared by all the recorders, which append in call order, so an index here is a position in the
// sequence of GL calls.
std::vector<GlCall> g_calls;

} // namespace

extern "C" {
// The linker's --wrap option sends calls to glFrustumx to this name. C linkage keeps the name
// unmangled, without which the two would not meet.
void __wrap_glFrustumx(GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n, GLfixed f) {
    g_calls.push_back({"glFrustumx", {l, r, b, t, n, f}, {}, 0});
}
void __wrap_glOrthox(GLfixed l, GLfixed r, GLfixed b, GLfixed t, GLfixed n, GLfixed f) {
    g_calls.push_back({"glOrthox", {l, r, b, t, n, f}, {}, 0});
}
// The 16 elements are copied, since the caller's array need not outlive the call.
void __wrap_glMultMatrixf(const GLfloat* m) {
    g_calls.push_back({"glMultMatrixf", {}, std::vector<GLfloat>(m, m + 16), 0});
}
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    g_calls.push_back({"glTranslatef", {}, {x, y, z}, 0});
}
void __wrap_glMatrixMode(GLenum mode) {
    g_calls.push_back({"glMatrixMode", {}, {}, mode});
}
void __wrap_glLoadIdentity() {
    g_calls.push_back({"glLoadIdentity", {}, {}, 0});
}
}

namespace {

class ProjectionTest : public ::testing::Test {
  protected:
    // The list is global, so without this a test would see the calls of the one before.
    void SetUp() override { g_calls.clear(); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const GlCall& call : g_calls)
            names.push_back(call.name);
        return names;
    }
};

// Values are 16.16, so a near distance of 1 is 65536. The half height 27145 times the aspect,
// 87381 / 65536, is 36193.19; rounding down gives 36193 on the right but -36194 on the left.
TEST_F(ProjectionTest, SetPerspectiveIssuesOneFrustumInFixedPoint) {
    struct Case {
        float fovy, aspect, zNear, zFar;
        std::vector<GLfixed> frustum;
    };
    const Case cases[] = {
        // The arithmetic shift rounds left one unit further out than right.
        {45, 1.3333334f, 1, 100, {-36194, 36193, -27145, 27145, 65536, 6553600}},
        {45, 1.3333334f, 1, 40, {-36194, 36193, -27145, 27145, 65536, 2621440}},
        // Passed on unchecked for GL to reject.
        {45, 1.3333334f, -2, 100, {72386, -72387, 54290, -54290, -131072, 6553600}},
        // A far distance past the 16.16 range saturates rather than overflowing the conversion.
        {45, 1.3333334f, 1, 1e6f, {-36194, 36193, -27145, 27145, 65536, 2147483647}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zFar);
        // SetUp runs once for the whole test, so each case has to clear the list itself for index
        // 0 to be its own call.
        g_calls.clear();
        SetPerspective(c.fovy, c.aspect, c.zNear, c.zFar);
        ASSERT_EQ(Names(), std::vector<std::string>{"glFrustumx"});
        EXPECT_EQ(g_calls[0].fixed, c.frustum);
    }
}

TEST_F(ProjectionTest, MultPerspectiveMultipliesTheFloatProjection) {
    MultPerspective(45, 1.3333334f, 1, 100);
    ASSERT_EQ(Names(), std::vector<std::string>{"glMultMatrixf"});
    // The matrix is column by column: m[0] is the cotangent over the aspect, m[5] the cotangent,
    // m[10] is -(100 + 1) / (100 - 1) and m[14] is -2 * 100 * 1 / (100 - 1).
    const std::vector<GLfloat>& m = g_calls[0].floats;
    EXPECT_NEAR(m[0], 1.810719f, 2e-6f);
    EXPECT_NEAR(m[5], 2.414293f, 2e-6f);
    // 3.1415 / 180 makes the angle a little small, so the cotangent a little large.
    EXPECT_GT(m[5], 2.4142137f);
    EXPECT_NEAR(m[10], -1.020202f, 2e-6f);
    EXPECT_NEAR(m[14], -2.020202f, 2e-6f);
    EXPECT_EQ(m[11], -1.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15})
        EXPECT_EQ(m[i], 0.0f) << "element " << i;
}

// Each of these would put a zero in a divisor: the depth range, the tangent of the half angle or
// the aspect. The call must then leave the current matrix alone.
TEST_F(ProjectionTest, MultPerspectiveSkipsDegenerateInputs) {
    struct Case {
        const char* what;
        float fovy, aspect, zNear, zFar;
    };
    const Case cases[] = {
        {"near equals far", 45, 1.3333334f, 5, 5},
        {"zero field of view", 0, 1.3333334f, 1, 100},
        {"zero aspect", 45, 0, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MultPerspective(c.fovy, c.aspect, c.zNear, c.zFar);
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST_F(ProjectionTest, SetOrthoProjectionReplacesTheProjectionAndLeavesModelViewSelected) {
    SetOrthoProjection();
    ASSERT_EQ(Names(), (std::vector<std::string>{"glMatrixMode", "glLoadIdentity", "glOrthox",
                                                 "glMatrixMode"}));
    EXPECT_EQ(g_calls[0].mode, static_cast<GLenum>(GL_PROJECTION));
    // 1310720 is 20 * 65536, so the box runs from -20 to 20 on all three axes.
    EXPECT_EQ(g_calls[2].fixed,
              (std::vector<GLfixed>{-1310720, 1310720, -1310720, 1310720, -1310720, 1310720}));
    EXPECT_EQ(g_calls[3].mode, static_cast<GLenum>(GL_MODELVIEW));
}

TEST_F(ProjectionTest, LookAtPutsTheCentreStraightAhead) {
    LookAt(0, 3, 7, 0, 0, 0, 0, 1, 0);
    ASSERT_EQ(Names(), (std::vector<std::string>{"glMultMatrixf", "glTranslatef"}));
    const std::vector<GLfloat>& m = g_calls[0].floats;
    // Rows s, u and -f: s = (1, 0, 0), u = (0, 7, -3) / 7.6158, -f = (0, 3, 7) / 7.6158.
    const float expected[16] = {1, 0,          0,         0, 0, 0.919145f, 0.393919f, 0,
                                0, -0.393919f, 0.919145f, 0, 0, 0,         0,         1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << "element " << i;
    // The translation is issued after the rotation, so GL applies it to vertices first: the eye
    // moves to the origin and the scene is then turned.
    EXPECT_EQ(g_calls[1].floats, (std::vector<GLfloat>{-0.0f, -3, -7}));

    // The origin, moved by -eye and turned, lies on the negative z axis at the eye's distance.
    const float p[3] = {0 - 0.0f, 0 - 3.0f, 0 - 7.0f};
    float q[3];
    // Row r of a column-major matrix is m[r], m[4 + r], m[8 + r]. For r = 2 this is 0.393919 * -3
    // + 0.919145 * -7 = -7.6158.
    for (int r = 0; r < 3; ++r)
        q[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2];
    EXPECT_NEAR(q[0], 0, 1e-5f);
    EXPECT_NEAR(q[1], 0, 1e-5f);
    EXPECT_NEAR(q[2], -7.6158f, 1e-4f);
}

TEST(VectorHelpers, NormalizeVectorScalesToUnitLengthOrLeavesZeroAlone) {
    struct Case {
        Vector3 v, expected;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}},
        // The squares underflow to a length of exactly 0: left unchanged.
        {{1e-30f, 0, 0}, {1e-30f, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 v = c.v;
        NormalizeVector(v);
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.z, c.expected.z);
    }
}

TEST(VectorHelpers, CrossProductFollowsTheRightHandRule) {
    struct Case {
        Vector3 a, b, expected;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    for (const Case& c : cases) {
        // Starting from 9s shows up any component that CrossProduct fails to write. The inputs are
        // small whole numbers, exact in float, so plain equality holds.
        Vector3 out{9, 9, 9};
        CrossProduct(c.a, c.b, out);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
    }
}

} // namespace
