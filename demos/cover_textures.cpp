#include "demos/cover_textures.h"

GLuint g_carouselTextures[COVER_SLOT_COUNT];
GLuint g_coverFlowTextures[COVER_SLOT_COUNT];

void SetCoverTextureParameters() {
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterx(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void LoadCoverTextures(const GLuint* textures, int size, int& index, bool wrapAtCount) {
    CoverReader reader;
    reader.size = size;
    for (int k = 0; k < COVER_SLOT_COUNT; ++k) {
        glBindTexture(GL_TEXTURE_2D, textures[k]);
        std::span<const std::uint16_t> cover = ReadNextCover(reader, index, wrapAtCount);
        // The rows go up as they lie, top row first, so the top of the picture is at t = 0.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     cover.data());
        SetCoverTextureParameters();
    }
}
