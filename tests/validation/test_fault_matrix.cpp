// Validation against a driver made faulty on purpose (tests/validation/drop_gl_call.cpp), one
// fault a row: each fault fails the demos named with it and leaves alone a demo it must not
// affect; each harmless change, which a conformant driver may make, passes the demos it touches.
// A row runs only its own demos, and several rows run at once.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Row {
    const char* what;
    const char* change; // QUILLORY_DROP_GL
    std::vector<int> fail;
    std::vector<int> pass;
};

// GL enums by value, as QUILLORY_DROP_GL takes them.
const Row kFaults[] = {
    {"fog off", "glEnable:0x0B60", {18}, {16}},
    {"fog GL_EXP made GL_LINEAR", "glFogf:0x0B65:=0x2601", {18}, {16}},
    {"fog density 20% lower", "glFogf:0x0B62:*0.8", {18}, {16}},
    {"fog colour 32 levels lighter", "glFogfv:0x0B66:+0.125@0,1,2", {18}, {16}},
    {"lighting off", "glEnable:0x0B50", {11, 12}, {10}},
    {"light 0 10% dimmer",
     "glLightfv:0x1200:*0.9@0,1,2;glLightfv:0x1201:*0.9@0,1,2",
     {11, 13},
     {10}},
    {"light 0 moved", "glLightfv:0x1203:+0.5@0", {12}, {11}},
    // Demo11 takes its diffuse colour from glColor (GL_COLOR_MATERIAL), not from the material.
    {"material diffuse 10% darker", "glMaterialfv:0x1201:*0.9@0,1,2", {12}, {11}},
    {"material ambient 20% darker", "glMaterialfv:0x1200:*0.8@0,1,2", {13, 21}, {11}},
    {"material specular halved", "glMaterialfv:0x1202:*0.5@0,1,2", {12}, {11}},
    {"shininess halved", "glMaterialf:0x1601:*0.5", {12}, {11}},
    {"normals dropped", "glNormal3f", {11, 14, 18}, {12}},
    {"normal array off", "glEnableClientState:0x8075", {12}, {11}},
    {"normals reversed", "glNormal3f:*-1", {11, 14}, {12}},
    {"blending dropped", "glBlendFunc", {15, 33}, {14}},
    {"GL_ONE_MINUS_SRC_ALPHA made GL_ONE", "glBlendFunc:0x0302:=0x0001@1", {15, 20}, {14}},
    {"stencil test off (the reflection under the floor)", "glEnable:0x0B90", {20}, {19}},
    {"stencil GL_EQUAL made GL_ALWAYS", "glStencilFunc:0x0202:=0x0207@0", {20}, {19}},
    {"stencil never written", "glStencilOp:=0x1E00", {20}, {19}},
    {"texture environment made GL_REPLACE", "glTexEnvx:0x2200:=0x1E01", {27, 32}, {26}},
    {"second texture unit GL_ADD made GL_MODULATE", "glTexEnvx:0x2200:=0x2100", {27}, {26}},
    {"second texture unit set up on the first", "glActiveTexture:0x84C1", {27}, {26}},
    {"depth test GL_ALWAYS", "glDepthFunc:=0x0207", {6, 8, 21}, {7}},
    {"depth test off", "glEnable:0x0B71", {6, 22, 29}, {7}},
    {"culling off", "glEnable:0x0B44", {10, 12}, {9}},
    {"front faces clockwise", "glFrontFace:=0x0900", {12, 26}, {9}},
    {"the front faces culled", "glCullFace:=0x0404", {20}, {19}},
    {"smooth shading made flat", "glShadeModel:0x1D01:=0x1D00", {3, 12}, {2}},
    {"GL_LINEAR filtering made GL_NEAREST (glTexParameterf)",
     "glTexParameterf:0x2801:=0x2600;glTexParameterf:0x2800:=0x2600",
     {14, 16},
     {15}},
    {"GL_LINEAR filtering made GL_NEAREST (glTexParameterx)",
     "glTexParameterx:0x2801:=0x2600;glTexParameterx:0x2800:=0x2600",
     {29, 32},
     {23}},
    {"clear colour 32 levels redder", "glClearColor:+0.125@0", {2, 13}, {23}},
    {"clear colour 8 levels lighter", "glClearColor:+0.0314@0,1,2", {1, 16}, {23}},
    {"glColor4f 24 levels lighter", "glColor4f:+0.094@0,1,2", {5, 10}, {6}},
    {"glColor4x 24 levels lighter", "glColor4x:+0.094@0,1,2", {9, 24}, {23}},
    {"glClearColorx 32 levels bluer", "glClearColorx:+0.125@2", {23, 29}, {22}},
    {"glTranslatex 0.1 to the right", "glTranslatex:+0.1@0", {9, 25}, {24}},
    {"glRotatex 2 degrees further", "glRotatex:+2@0", {23, 26}, {22}},
    {"glOrthox 2% wider", "glOrthox:*1.02@0,1", {24, 27}, {25}},
    {"glFrustumx near plane 2% further", "glFrustumx:*1.02@4", {9, 25}, {2}},
    {"glScalex 2% wider", "glScalex:*1.02@0", {29, 32}, {31}},
    {"glLoadMatrixx 1% wider", "glLoadMatrixx:*1.01@0,4,8,12", {32}, {31}},
    {"projection by glMultMatrixf 2% wider", "glMultMatrixf:0x1701:*1.02@0", {19}, {20}},
    {"projection by glMultMatrixx 2% wider", "glMultMatrixx:0x1701:*1.02@0", {32}, {31}},
    {"glRotatef 2 degrees further", "glRotatef:+2@0", {6, 10}, {7}},
    {"glTranslatef 0.05 to the right", "glTranslatef:+0.05@0", {1, 19}, {2}},
    {"glOrthof 2% wider", "glOrthof:*1.02@0,1", {2, 15}, {4}},
    {"glFrustumf near plane 2% further", "glFrustumf:*1.02@4", {1}, {2}},
    {"texture red and blue swapped", "glTexImage2D:swap", {13, 32}, {33}},
    {"textures 10% darker", "glTexImage2D:*0.9", {14, 31}, {12}},
    {"viewport 8 pixels to the right", "glViewport:+8@0", {9, 33}, {1}},
    // Demo23's checked frames, 5 and 99, are not among them: only every frame checked would see
    // it there.
    {"drawing dropped on frames 0, 10, 20, ...",
     "glDrawArrays%10;glDrawElements%10",
     {1, 19},
     {23}},
};

// What another conformant driver may do. Half a pixel is as far as a rasteriser's rounding puts
// an edge; Demos 18, 19 and 26 to 32 are left out of those rows, as a sample moved so far takes
// other texels of their minified textures, or of a texture's far side at a GL_REPEAT edge, which
// shows as much as a wrong filter (doc/validation.md). A sixteenth of a pixel, as far as the
// rounding of a vertex to a rasteriser's sub-pixel grid goes, passes Demo19 and Demo32.
const Row kHarmless[] = {
    {"glFrustumf half a pixel to the right", "glFrustumf:+0.003125@0,1", {}, {1}},
    {"glFrustumf half a pixel down", "glFrustumf:+-0.003125@2,3", {}, {1}},
    {"glFrustumx half a pixel right and up",
     "glFrustumx:+0.00086@0,1,2,3",
     {},
     {8, 9, 10, 11, 12, 13, 14, 16, 17, 20, 21, 22, 25, 33}},
    {"glFrustumx half a pixel to the left", "glFrustumx:+-0.00086@0,1", {}, {9, 12, 14, 22, 33}},
    {"glOrthof half a pixel right and up", "glOrthof:+0.0012@0,1,2,3", {}, {2, 3, 7, 15}},
    {"glOrthox half a pixel right and up (Demo23's units)", "glOrthox:+0.078@0,1,2,3", {}, {23}},
    {"glOrthox half a pixel right and up (Demo24's units)", "glOrthox:+0.03125@0,1,2,3", {}, {24}},
    {"projection by glMultMatrixf a sixteenth of a pixel over",
     "glMultMatrixf:0x1701:+0.0002@8,9",
     {},
     {19}},
    {"projection by glMultMatrixx a sixteenth of a pixel over",
     "glMultMatrixx:0x1701:+0.0002@8,9",
     {},
     {32}},
    {"clear colour 2 levels lighter", "glClearColor:+0.0078@0,1,2", {}, {1, 2, 13, 16, 19}},
    {"clear colour 2 levels darker", "glClearColor:+-0.0078@0,1,2", {}, {2, 13, 16, 19}},
    {"glClearColorx 2 levels lighter", "glClearColorx:+0.0078@0,1,2", {}, {23, 29, 32}},
    {"glColor4f 2 levels lighter", "glColor4f:+0.0078@0,1,2", {}, {5, 10, 11, 15, 33}},
    {"glColor4x 2 levels darker", "glColor4x:+-0.0078@0,1,2", {}, {9, 24, 25, 30}},
    {"fog colour 2 levels lighter", "glFogfv:0x0B66:+0.0078@0,1,2", {}, {18}},
    {"light 0 1% brighter",
     "glLightfv:0x1200:*1.01@0,1,2;glLightfv:0x1201:*1.01@0,1,2",
     {},
     {11, 12, 13, 21}},
    {"materials 1% darker",
     "glMaterialfv:0x1200:*0.99@0,1,2;glMaterialfv:0x1201:*0.99@0,1,2",
     {},
     {12, 13, 21}},
};

std::string DemoName(int demo) {
    char name[16];
    std::snprintf(name, sizeof name, "Demo%02d", demo);
    return name;
}

std::unique_ptr<test::Child> Start(const Row& row) {
    std::vector<std::string> args = {QUILLORY_BINARY, "--validate", "--headless", "--jobs", "2"};
    for (const std::vector<int>* list : {&row.fail, &row.pass})
        for (int demo : *list)
            args.insert(args.end(), {"--demo", std::to_string(demo)});
    return std::make_unique<test::Child>(
        args, std::vector<std::string>{"LD_PRELOAD=" QUILLORY_DROP_GL_LIBRARY,
                                       std::string("QUILLORY_DROP_GL=") + row.change,
                                       // The sanitizers' runtime would insist on coming first.
                                       "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
}

// Each row's demos fail or pass as it says; the rows run a few at a time.
void RunRows(const Row* rows, std::size_t count) {
    const std::size_t atOnce = 4;
    std::vector<std::unique_ptr<test::Child>> running(count);
    for (std::size_t i = 0; i < std::min(atOnce, count); ++i)
        running[i] = Start(rows[i]);
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string(row.what) + ": " + row.change);
        std::optional<int> status = running[i]->Wait(300);
        std::string out = running[i]->out(), err = running[i]->err();
        running[i].reset();
        if (i + atOnce < count)
            running[i + atOnce] = Start(rows[i + atOnce]);
        ASSERT_TRUE(status.has_value()) << "no answer in 300 s";
        EXPECT_EQ(*status, row.fail.empty() ? 0 : 1) << out << err;
        std::vector<std::string> lines;
        for (const std::string& line : test::Lines(out))
            if (line.rfind("Demo", 0) == 0)
                lines.push_back(line);
        ASSERT_EQ(lines.size(), row.fail.size() + row.pass.size()) << out << err;
        std::size_t k = 0;
        for (int demo : row.fail)
            EXPECT_EQ(lines[k++].rfind(DemoName(demo) + " FAIL ", 0), 0u) << lines[k - 1];
        for (int demo : row.pass)
            EXPECT_EQ(lines[k++], DemoName(demo) + " ok");
    }
}

TEST(FaultMatrix, EveryFaultFailsItsDemosAndSparesAnother) {
    RunRows(kFaults, std::size(kFaults));
}

TEST(FaultMatrix, WhatAConformantDriverMayChangePasses) {
    RunRows(kHarmless, std::size(kHarmless));
}

// The other side with real drivers of Mesa's: softpipe, a rasteriser of its own, puts up to 80
// edge pixels of a frame elsewhere than llvmpipe (Demo03, Demo19) and passes but for its listed
// fault; zink differs at two pixels of Demo32's frame 499.
TEST(FaultMatrix, RealDriversPassWhereTheirEdgesFallElsewhere) {
    struct Case {
        const char* driver;
        std::vector<std::string> environment;
        std::vector<std::string> demos;
    };
    const std::string expect = std::string(QUILLORY_SOURCE_DIR) + "/data/expectations/softpipe.txt";
    const Case cases[] = {
        {"softpipe",
         {"GALLIUM_DRIVER=softpipe"},
         {"--demo", "3", "--demo", "4", "--demo", "16", "--demo", "19", "--demo", "29", "--expect",
          expect}},
        {"zink",
         {"LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=zink"},
         {"--demo", "32", "--demo", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        std::vector<std::string> args = {"--validate", "--headless", "--jobs", "2"};
        args.insert(args.end(), c.demos.begin(), c.demos.end());
        test::RunResult run = test::RunQuillory(args, c.environment);
        if (run.out.find(std::string("renderer: ") + c.driver) == std::string::npos) {
            std::printf("%s is not there: %s\n", c.driver, run.out.substr(0, 200).c_str());
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    }
}

} // namespace
