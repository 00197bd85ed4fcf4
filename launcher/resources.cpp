// The resource script: dialog template 102, icon 128 and the high-resolution marker, as data.
// The version block is in version_info.cpp.
#include "launcher/resources.h"

#include <array>
#include <cmath>

namespace {

constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON;

// Buttons fill five columns of six rows; the sixth column holds Demo31 to Demo33.
constexpr DialogItemTemplate DemoButton(int k, const WCHAR* caption) {
    return {static_cast<WORD>(IDC_DEMO01 + k),
            caption,
            static_cast<short>(8 + 52 * (k / 6)),
            static_cast<short>(12 + 20 * (k % 6)),
            52,
            20,
            IDC_DEMO01 + k == IDC_DEMO32 ? kButtonStyle & ~WS_DISABLED : kButtonStyle};
}

const DialogItemTemplate kDemoButtons[kDemoCount] = {
    DemoButton(0, u"Demo01"),  DemoButton(1, u"Demo02"),  DemoButton(2, u"Demo03"),
    DemoButton(3, u"Demo04"),  DemoButton(4, u"Demo05"),  DemoButton(5, u"Demo06"),
    DemoButton(6, u"Demo07"),  DemoButton(7, u"Demo08"),  DemoButton(8, u"Demo09"),
    DemoButton(9, u"Demo10"),  DemoButton(10, u"Demo11"), DemoButton(11, u"Demo12"),
    DemoButton(12, u"Demo13"), DemoButton(13, u"Demo14"), DemoButton(14, u"Demo15"),
    DemoButton(15, u"Demo16"), DemoButton(16, u"Demo17"), DemoButton(17, u"Demo18"),
    DemoButton(18, u"Demo19"), DemoButton(19, u"Demo20"), DemoButton(20, u"Demo21"),
    DemoButton(21, u"Demo22"), DemoButton(22, u"Demo23"), DemoButton(23, u"Demo24"),
    DemoButton(24, u"Demo25"), DemoButton(25, u"Demo26"), DemoButton(26, u"Demo27"),
    DemoButton(27, u"Demo28"), DemoButton(28, u"Demo29"), DemoButton(29, u"Demo30"),
    DemoButton(30, u"Demo31"), DemoButton(31, u"Demo32"), DemoButton(32, u"Demo33"),
};

// The icon: a glowing fountain of dots over a blue floor, at three sizes and three colour
// depths. Drawn into static storage when the application starts, not at load: the commands
// that never show a window (--scan, --tag) would pay for it too.
constexpr int kIconSizes[3] = {48, 32, 16};
constexpr int kIconDepths[3] = {4, 8, 24};
std::array<std::array<unsigned char, 48 * 48 * 3>, 9> g_iconPixels;

unsigned char Quantise(double value, int bitsPerPixel) {
    double v = value < 0 ? 0 : value > 1 ? 1 : value;
    int levels = bitsPerPixel == 24 ? 256 : bitsPerPixel == 8 ? 6 : 2;
    int level = static_cast<int>(std::lround(v * (levels - 1)));
    return static_cast<unsigned char>(level * 255 / (levels - 1));
}

constexpr std::array<IconImage, 9> IconImages() {
    std::array<IconImage, 9> images{};
    for (int s = 0; s < 3; ++s)
        for (int d = 0; d < 3; ++d)
            images[s * 3 + d] = {kIconSizes[s], kIconDepths[d], g_iconPixels[s * 3 + d].data()};
    return images;
}

constexpr std::array<IconImage, 9> kIconImages = IconImages();

} // namespace

const DialogTemplate g_launcherDialog = {
    WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SHELLFONT,
    WS_EX_CAPTIONOKBTN | WS_EX_APPWINDOW,
    0,
    0,
    358,
    178,
    u"Quillory",
    u"MS Shell Dlg",
    8,
    kDemoButtons,
    kDemoCount,
};

const IconTemplate g_launcherIcon = {kIconImages.data(), static_cast<int>(kIconImages.size())};

void DrawFountainIcon(unsigned char* rgb, int size, int bitsPerPixel) {
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double u = (x + 0.5) / size, v = (y + 0.5) / size;
            double r = 0.05, g = 0.08, b = 0.25 + 0.5 * v;
            // The fountain's arc: a parabola of glowing particles.
            for (int p = 0; p < 7; ++p) {
                double t = p / 6.0;
                double px = 0.2 + 0.6 * t, py = 0.75 - 2.2 * t * (1 - t);
                double dist2 = (u - px) * (u - px) + (v - py) * (v - py);
                double glow = std::exp(-dist2 * 900.0);
                r += glow;
                g += glow * 0.55;
                b += glow * 0.2;
            }
            unsigned char* px = rgb + (static_cast<std::size_t>(y) * size + x) * 3;
            px[0] = Quantise(r, bitsPerPixel);
            px[1] = Quantise(g, bitsPerPixel);
            px[2] = Quantise(b, bitsPerPixel);
        }
    }
}

void DrawLauncherIcon() {
    for (const IconImage& image : kIconImages)
        DrawFountainIcon(const_cast<unsigned char*>(image.rgb), image.size, image.bitsPerPixel);
}

const WORD g_hiResAware = 1;

const ResourceEntry g_resourceScript[] = {
    {IDD_LAUNCHER, &g_launcherDialog, nullptr},
    {IDI_LAUNCHER, nullptr, &g_launcherIcon},
};
const int g_resourceScriptCount = 2;
