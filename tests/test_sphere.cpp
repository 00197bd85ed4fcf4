// The sphere mesh: its arrays, what DrawSphere issues, when it rebuilds, and the counts it
// refuses. The GL calls go to the recorders below (see sphere.cmake); no context is needed.
#include "toolkit/sphere.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct GlCall {
    std::string name;
    const void* pointer = nullptr;
    GLenum what = 0;
    GLint first = 0;
    GLsizei count = 0;
    bool operator==(const GlCall&) const = default;
};

std::vector<GlCall> g_calls;

} // namespace

extern "C" {
void __wrap_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
    EXPECT_EQ(size, 3);
    EXPECT_EQ(type, static_cast<GLenum>(GL_FLOAT));
    EXPECT_EQ(stride, 0);
    g_calls.push_back({"glVertexPointer", p});
}
void __wrap_glNormalPointer(GLenum type, GLsizei stride, const void* p) {
    EXPECT_EQ(type, static_cast<GLenum>(GL_FLOAT));
    EXPECT_EQ(stride, 0);
    g_calls.push_back({"glNormalPointer", p});
}
void __wrap_glEnableClientState(GLenum array) {
    g_calls.push_back({"glEnableClientState", nullptr, array});
}
void __wrap_glDisableClientState(GLenum array) {
    g_calls.push_back({"glDisableClientState", nullptr, array});
}
void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    g_calls.push_back({"glDrawArrays", nullptr, mode, first, count});
}
}

namespace {

constexpr float kPi = 3.14159265f;

// The calls of one draw of the cached mesh: bind, enable, one strip a stack, disable.
std::vector<GlCall> DrawCalls(int slices, int stacks) {
    std::vector<GlCall> calls = {
        {"glVertexPointer", g_sphereMesh.vertices},
        {"glNormalPointer", g_sphereMesh.normals},
        {"glEnableClientState", nullptr, GL_VERTEX_ARRAY},
        {"glEnableClientState", nullptr, GL_NORMAL_ARRAY},
    };
    for (int i = 0; i < stacks; ++i)
        calls.push_back(
            {"glDrawArrays", nullptr, GL_TRIANGLE_STRIP, i * 2 * (slices + 1), 2 * (slices + 1)});
    calls.push_back({"glDisableClientState", nullptr, GL_VERTEX_ARRAY});
    calls.push_back({"glDisableClientState", nullptr, GL_NORMAL_ARRAY});
    return calls;
}

class SphereMeshTest : public ::testing::Test {
  protected:
    // The mesh is process-wide: every test starts without one.
    void SetUp() override {
        std::free(g_sphereMesh.vertices);
        std::free(g_sphereMesh.normals);
        g_sphereMesh = {};
        g_calls.clear();
    }
};

TEST_F(SphereMeshTest, BuildSphereLaysOneStripAStackFromItsUpperRingToItsLower) {
    const int stacks = 24, slices = 100;
    const float radius = 0.5f;
    const std::size_t floats = 6 * stacks * (slices + 1);
    // One float more than the mesh needs, to see that nothing is written past it.
    std::vector<GLfloat> vertices(floats + 1, 42.0f), normals(floats + 1, 42.0f);
    BuildSphere(radius, stacks, slices, vertices.data(), normals.data());
    EXPECT_EQ(vertices[floats], 42.0f);
    EXPECT_EQ(normals[floats], 42.0f);

    // Vertex 0 is the north pole.
    EXPECT_EQ(vertices[0], 0.0f);
    EXPECT_EQ(vertices[1], 0.0f);
    EXPECT_EQ(vertices[2], radius);
    EXPECT_EQ(normals[2], 1.0f);

    for (int i = 0; i < stacks; ++i) {
        for (int k = 0; k < 2 * (slices + 1); ++k) {
            const GLfloat* v = &vertices[(i * 2 * (slices + 1) + k) * 3];
            const GLfloat* n = &normals[(i * 2 * (slices + 1) + k) * 3];
            SCOPED_TRACE("stack " + std::to_string(i) + ", vertex " + std::to_string(k));
            // Even vertices on the stack's upper ring, odd ones on its lower ring.
            const float phi = (i + k % 2) * kPi / stacks;
            ASSERT_NEAR(v[2], radius * std::cos(phi), 1e-4);
            ASSERT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), radius, 1e-6);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(n[c] * radius, v[c], 1e-6);
        }
    }
    // The slices run counter-clockwise about +Z, the last just short of a full turn.
    const GLfloat* second = &vertices[(2 * 1 + 1) * 3];
    EXPECT_GT(second[1], 0.0f);
    const GLfloat* last = &vertices[(2 * slices + 1) * 3];
    EXPECT_LT(last[1], 0.0f);
    EXPECT_NEAR(std::atan2(last[1], last[0]), 6.283f - 2 * kPi, 1e-4);
}

TEST_F(SphereMeshTest, BuildSphereWritesNothingWithoutStacksOrSlices) {
    std::vector<GLfloat> vertices(64, 42.0f), normals(64, 42.0f);
    for (auto [stacks, slices] : {std::pair{0, 4}, {-2, 4}, {4, -1}, {4, -9}}) {
        BuildSphere(1, stacks, slices, vertices.data(), normals.data());
        for (std::size_t i = 0; i < vertices.size(); ++i)
            ASSERT_TRUE(vertices[i] == 42.0f && normals[i] == 42.0f)
                << stacks << " stacks, " << slices << " slices";
    }
}

// The demo's sphere: 24 strips of 202 vertices; the second call rebinds the same arrays.
TEST_F(SphereMeshTest, DrawSphereBuildsOnceAndDrawsOneStripAStack) {
    DrawSphere(0.5f, 100, 24);
    ASSERT_NE(g_sphereMesh.vertices, nullptr);
    ASSERT_NE(g_sphereMesh.normals, nullptr);
    EXPECT_EQ(g_sphereMesh.radius, 0.5f);
    EXPECT_EQ(g_sphereMesh.slices, 100.0f);
    EXPECT_EQ(g_sphereMesh.stacks, 24.0f);
    // The last of the 4848 vertices is there to read (the sanitizer checks the bound).
    EXPECT_LT(g_sphereMesh.vertices[4848 * 3 - 1], -0.49f);
    EXPECT_EQ(g_calls, DrawCalls(100, 24));

    const GLfloat* vertices = g_sphereMesh.vertices;
    g_calls.clear();
    DrawSphere(0.5f, 100, 24);
    EXPECT_EQ(g_sphereMesh.vertices, vertices);
    EXPECT_EQ(g_calls, DrawCalls(100, 24));
}

// A change of the radius, the slices or the stacks alone frees the arrays, unbinds them, and builds
// new ones.
TEST_F(SphereMeshTest, DrawSphereRebuildsWhenAnyValueChanges) {
    struct Case {
        float radius;
        int slices, stacks;
    };
    for (Case c : {Case{0.75f, 100, 24}, Case{0.5f, 12, 24}, Case{0.5f, 100, 5}}) {
        DrawSphere(0.5f, 100, 24);
        g_calls.clear();
        DrawSphere(c.radius, c.slices, c.stacks);
        SCOPED_TRACE(::testing::Message() << c.radius << ", " << c.slices << ", " << c.stacks);
        std::vector<GlCall> want = {{"glVertexPointer", nullptr}, {"glNormalPointer", nullptr}};
        for (const GlCall& call : DrawCalls(c.slices, c.stacks))
            want.push_back(call);
        EXPECT_EQ(g_calls, want);
        EXPECT_EQ(g_sphereMesh.radius, c.radius);
        EXPECT_EQ(g_sphereMesh.slices, static_cast<float>(c.slices));
        EXPECT_EQ(g_sphereMesh.stacks, static_cast<float>(c.stacks));
        EXPECT_EQ(g_sphereMesh.vertices[2], c.radius);
        // Back to the demo's sphere for the next case.
        DrawSphere(0.5f, 100, 24);
    }
}

// No stacks, negative slices, and counts whose points GL cannot index (or that the float-kept
// cache could not tell apart): nothing is drawn, nothing allocated, the cached mesh stays.
TEST_F(SphereMeshTest, DrawSphereRefusesCountsThatMakeNoMesh) {
    DrawSphere(0.5f, 100, 24);
    const GLfloat* vertices = g_sphereMesh.vertices;
    const struct {
        int slices, stacks;
    } cases[] = {{100, 0},     {100, -3},          {-1, 24},
                 {-7, 24},     {INT_MAX, 24},      {1 << 20, 1 << 12},
                 {1 << 24, 1}, {0, (1 << 24) + 1}, {INT_MIN, INT_MIN}};
    for (auto c : cases) {
        g_calls.clear();
        DrawSphere(0.5f, c.slices, c.stacks);
        EXPECT_TRUE(g_calls.empty()) << c.slices << " slices, " << c.stacks << " stacks";
        EXPECT_EQ(g_sphereMesh.vertices, vertices);
        EXPECT_EQ(g_sphereMesh.slices, 100.0f);
        EXPECT_EQ(g_sphereMesh.stacks, 24.0f);
    }
}

} // namespace
