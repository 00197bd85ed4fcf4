#include "toolkit/sphere.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

SphereMesh g_sphereMesh = {};

namespace {

// 3.1415 and 6.283, not pi and 2 pi: the last stack stops just short of the south pole and the
// last slice just short of a full turn.
constexpr float HALF_TURN = 3.1415f;
constexpr float FULL_TURN = 6.283f;
static_assert(std::bit_cast<std::uint32_t>(HALF_TURN) == 0x40490E56);
static_assert(std::bit_cast<std::uint32_t>(FULL_TURN) == 0x40C90E56);

// Counts above this are no longer exact as floats, and the cache could not tell them apart.
constexpr int kMaxExactCount = 1 << 24;

float Sin(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}
float Cos(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}

// Points in the arrays, or 0 when the counts make no mesh worth keeping: nothing to draw, or
// more points than glDrawArrays can index.
std::int64_t SpherePoints(int slices, int stacks) {
    if (stacks <= 0 || slices < 0 || stacks > kMaxExactCount || slices >= kMaxExactCount)
        return 0;
    std::int64_t points = std::int64_t{2} * stacks * (std::int64_t{slices} + 1);
    return points <= INT_MAX ? points : 0;
}

void FreeSphereMesh() {
    std::free(g_sphereMesh.vertices);
    std::free(g_sphereMesh.normals);
    g_sphereMesh.vertices = nullptr;
    g_sphereMesh.normals = nullptr;
}

} // namespace

void BuildSphere(GLfloat radius, int stacks, int slices, GLfloat* vertices, GLfloat* normals) {
    const float dPhi = HALF_TURN / static_cast<float>(stacks);
    const float dTheta = FULL_TURN / static_cast<float>(slices);
    for (int i = 0; i < stacks; ++i) {
        const float phi0 = static_cast<float>(i) * dPhi;
        const float phi1 = phi0 + dPhi;
        const float s0 = Sin(phi0), s1 = Sin(phi1);
        const float c0 = Cos(phi0), c1 = Cos(phi1);
        const float z0 = c0 * radius, z1 = c1 * radius;
        for (int j = 0; j <= slices; ++j) {
            const float theta = static_cast<float>(j) * dTheta;
            const float ct = Cos(theta), st = Sin(theta);
            *normals++ = ct * s0;
            *normals++ = st * s0;
            *normals++ = c0;
            *normals++ = ct * s1;
            *normals++ = st * s1;
            *normals++ = c1;
            *vertices++ = ct * s0 * radius;
            *vertices++ = st * s0 * radius;
            *vertices++ = z0;
            *vertices++ = ct * s1 * radius;
            *vertices++ = st * s1 * radius;
            *vertices++ = z1;
        }
    }
}

void DrawSphere(GLfloat radius, int slices, int stacks) {
    const std::int64_t points = SpherePoints(slices, stacks);
    if (points == 0)
        return;

    if (g_sphereMesh.vertices &&
        (g_sphereMesh.radius != radius || g_sphereMesh.slices != static_cast<GLfloat>(slices) ||
         g_sphereMesh.stacks != static_cast<GLfloat>(stacks))) {
        FreeSphereMesh();
        // GL must not keep pointers into the freed arrays.
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glNormalPointer(GL_FLOAT, 0, nullptr);
    }
    if (!g_sphereMesh.vertices) {
        g_sphereMesh.radius = radius;
        g_sphereMesh.slices = static_cast<GLfloat>(slices);
        g_sphereMesh.stacks = static_cast<GLfloat>(stacks);
        const std::size_t bytes = static_cast<std::size_t>(points) * 3 * sizeof(GLfloat);
        g_sphereMesh.vertices = static_cast<GLfloat*>(std::malloc(bytes));
        g_sphereMesh.normals = static_cast<GLfloat*>(std::malloc(bytes));
        // Both arrays or none: a half-built mesh is never drawn nor kept.
        if (!g_sphereMesh.vertices || !g_sphereMesh.normals) {
            FreeSphereMesh();
            return;
        }
        BuildSphere(radius, stacks, slices, g_sphereMesh.vertices, g_sphereMesh.normals);
    }

    glVertexPointer(3, GL_FLOAT, 0, g_sphereMesh.vertices);
    glNormalPointer(GL_FLOAT, 0, g_sphereMesh.normals);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    const GLsizei strip = 2 * (slices + 1);
    for (int i = 0; i < stacks; ++i)
        glDrawArrays(GL_TRIANGLE_STRIP, i * strip, strip);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}
