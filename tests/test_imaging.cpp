// The imaging service: COM rules, every picture layout the decoders accept, scaling to exact
// sizes, bitmap locking, and damaged pictures failing without harm.
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/imaging/picture.h"
#include "platform/png_file.h"
#include "platform/wide.h"
#include "support/encode_image.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using test::ByteVector;
using test::Colour;
using test::RgbaPicture;

struct Rgb8 {
    int r, g, b;
};

// Stretches each field to 0..255 so that its largest value becomes 255: 0x07E0 has green 63 and
// gives (0, 255, 0). The division drops fractions, so a five-bit 10 becomes 82.
Rgb8 Expand565(std::uint16_t p) {
    return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31};
}

// What a pixel should look like once composited over black.
Rgb8 OverBlack(const Colour& c) {
    // Red with alpha 128 becomes (128, 0, 0), and anything with alpha 0 becomes black whatever its
    // colour.
    return {c.r * c.a / 255, c.g * c.a / 255, c.b * c.a / 255};
}

::testing::AssertionResult Near(Rgb8 got, Rgb8 want, int tolerance) {
    // Each channel is judged by itself; the differences are not added up.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r << ", "
           << want.g << ", " << want.b << ") within " << tolerance;
}

// Checks the centre of each quadrant of a packed RGB565 picture.
void ExpectQuadrants(const std::uint16_t* pixels, int width, int height, const Colour (&colours)[4],
                     int tolerance) {
    // The sample points lie far from the borders between quadrants, where scaling and lossy coding
    // mix neighbouring colours. For a width of 64 they are 16 and 48.
    const int xs[2] = {width / 4, width * 3 / 4};
    const int ys[2] = {height / 4, height * 3 / 4};
    for (int q = 0; q < 4; ++q) {
        // Quadrants count row by row: 0 is top left, 1 top right, 2 bottom left, 3 bottom right.
        // The index below takes a row to be exactly width pixels, so the buffer must have no
        // padding.
        int x = xs[q % 2], y = ys[q / 2];
        EXPECT_TRUE(Near(Expand565(pixels[static_cast<std::size_t>(y) * width + x]),
                         OverBlack(colours[q]), tolerance))
            << "quadrant " << q << " at (" << x << ", " << y << ")";
    }
}

// Gives each test its own storage card folder, an initialised COM and one factory, and checks at
// the end that no imaging object is still alive.
class Imaging : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before any COM call, because the object counts checked in these tests assume that
        // nothing is left from an earlier one.
        test::ForgetImagingLeftovers();
        SetStorageCardFolder(card.path());
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IImagingFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
    }
    void TearDown() override {
        // gtest runs TearDown even when an assertion has ended SetUp early, in which case there
        // may be no factory to release.
        if (factory != nullptr)
            factory->Release();
        CoUninitialize();
        // With the factory released this has to be zero, so an image or bitmap that a test forgot
        // to release fails here.
        EXPECT_EQ(ImagingLiveObjectCount(), 0);
        // The setting is global and would otherwise still name this test's folder when the next
        // test starts.
        SetStorageCardFolder({});
    }

    // Writes the file under the card folder and returns the device path that leads to it. Each
    // byte is widened by itself, so the name must be ASCII.
    std::u16string Store(const std::string& name, const ByteVector& bytes) {
        test::WriteFile(card.path() / name, bytes);
        return u"\\SD Card\\" + std::u16string(name.begin(), name.end());
    }

    // Decodes through a file to width x height; the pixels come back packed.
    std::vector<std::uint16_t> Decode(const std::string& name, const ByteVector& bytes, int width,
                                      int height) {
        std::u16string path = Store(name, bytes);
        IImage* image = nullptr;
        // ASSERT cannot be used in a function that returns a value, so failures are recorded here
        // and an empty vector tells the caller to stop.
        EXPECT_EQ(factory->CreateImageFromFile(path.c_str(), &image), S_OK);
        if (image == nullptr)
            return {};
        IBitmapImage* bitmap = nullptr;
        EXPECT_EQ(factory->CreateBitmapFromImage(image, width, height, PixelFormat16bppRGB565,
                                                 InterpolationHintDefault, &bitmap),
                  S_OK);
        // The image is released before the pixels are read, so the bitmap must hold its own copy
        // of them.
        image->Release();
        if (bitmap == nullptr)
            return {};
        RECT whole = {0, 0, width, height};
        BitmapData data{};
        EXPECT_EQ(bitmap->LockBits(&whole, ImageLockModeRead, PixelFormat16bppRGB565, &data), S_OK);
        EXPECT_EQ(data.Width, static_cast<UINT>(width));
        EXPECT_EQ(data.Height, static_cast<UINT>(height));
        // Two bytes a pixel and no padding, 128 for a width of 64, is what allows the rows to be
        // copied as one block below.
        EXPECT_EQ(data.Stride, width * 2);
        EXPECT_EQ(data.PixelFormat, PixelFormat16bppRGB565);
        const auto* first = static_cast<const std::uint16_t*>(data.Scan0);
        // The copy is made while the lock is held, since Scan0 belongs to the lock and must not be
        // used after UnlockBits.
        std::vector<std::uint16_t> pixels(first, first + static_cast<std::size_t>(width) * height);
        EXPECT_EQ(bitmap->UnlockBits(&data), S_OK);
        bitmap->Release();
        return pixels;
    }

    TempFolder card;
    IImagingFactory* factory = nullptr;
};

TEST(ImagingCom, MakesOnlyTheImagingFactoryAndOnlyOnceInitialised) {
    test::ForgetImagingLeftovers();
    const GUID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Starts as a non-null pointer so that a failing call can be seen to clear it.
    void* object = &object;
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IImagingFactory, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);

    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // A repeated initialisation returns S_FALSE but still counts, so it needs its own
    // CoUninitialize. The refused change of mode does not count, which is why two calls at the end
    // balance three here.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);

    // Any non-null value will do: aggregation has to be refused without touching the outer object.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&object);
    // The case that succeeds has to stay last, because its object remains alive and would raise
    // the live count for any case after it.
    struct Case {
        const char* label;
        const CLSID& clsid;
        IUnknown* outer;
        DWORD context;
        const IID& iid;
        HRESULT expected;
    } cases[] = {
        {"another class", other, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
         REGDB_E_CLASSNOTREG},
        {"the interface id as class", IID_IImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
         IID_IImagingFactory, REGDB_E_CLASSNOTREG},
        {"another interface", CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, other,
         E_NOINTERFACE},
        {"local server", CLSID_ImagingFactory, nullptr, 4, IID_IImagingFactory,
         REGDB_E_CLASSNOTREG},
        {"aggregated", CLSID_ImagingFactory, outer, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
         CLASS_E_NOAGGREGATION},
        {"the real one", CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
         S_OK},
    };
    for (const Case& c : cases) {
        // Reset for each case, since the previous call has already cleared it.
        object = &object;
        EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, c.iid, &object), c.expected)
            << c.label;
        EXPECT_EQ(object == nullptr, FAILED(c.expected)) << c.label;
        EXPECT_EQ(ImagingLiveObjectCount(), SUCCEEDED(c.expected) ? 1 : 0) << c.label;
    }
    auto* factory = static_cast<IImagingFactory*>(object);
    // AddRef and Release return the new count, so these three calls show that the factory began
    // with one reference and is destroyed at zero.
    EXPECT_EQ(factory->AddRef(), 2u);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(ImagingLiveObjectCount(), 0);

    CoUninitialize();
    CoUninitialize();
    // Both initialisations have been undone, so creation is refused again just as at the start.
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IImagingFactory, &object),
              CO_E_NOTINITIALIZED);
}

// Colours are listed in quadrant order, starting at the top left.
const Colour kUsual[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// Just two different colours, so that one-bit formats can hold the picture without loss.
const Colour kTwo[4] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
// Multiples of 85, which are exactly the four levels a two-bit grey can hold; the deeper grey
// formats hold them exactly too.
const Colour kGreys[4] = {{255, 255, 255}, {0, 0, 0}, {85, 85, 85}, {170, 170, 170}};
// Covers half, zero, full and quarter alpha. The second quadrant must come out black although its
// colour is green.
const Colour kTranslucent[4] = {{255, 0, 0, 128}, {0, 255, 0, 0}, {0, 0, 255}, {255, 255, 255, 64}};
const Colour kGreysTranslucent[4] = {
    {255, 255, 255, 128}, {170, 170, 170, 0}, {85, 85, 85}, {255, 255, 255, 64}};

struct FormatCase {
    const char* label;
    const char* fileName; // never the picture's own kind: only the content may decide
    const Colour (&colours)[4];
    std::function<ByteVector(const RgbaPicture&)> encode;
    // Lossless formats are allowed 5, for the rounding to RGB565: 85 is stored as 10 in five bits
    // and reads back as 82. JPEG is allowed 16 for its own losses.
    int tolerance;
};

// Fixes a plain two-parameter form for std::bind, which stores the options and leaves the picture
// to be supplied at the call. The PNG and JPEG wrappers below do the same.
ByteVector Bmp(const RgbaPicture& p, test::BmpOptions o) {
    return test::EncodeBmp(p, o);
}
ByteVector Png(const RgbaPicture& p, test::PngOptions o) {
    return test::EncodePng(p, o);
}
ByteVector Jpeg(const RgbaPicture& p, test::JpegOptions o) {
    return test::EncodeJpeg(p, o);
}

using namespace std::placeholders;
// In the BMP options the first number is the bits per pixel and the second the compression: 0
// none, 1 and 2 the run-length forms, 3 colour masks. In the PNG options they are the colour type
// (0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA) and the bit depth.
const FormatCase kFormats[] = {
    {"bmp 1 bit", "a.jpg", kTwo, std::bind(Bmp, _1, test::BmpOptions{1}), 5},
    {"bmp 4 bit", "a.png", kUsual, std::bind(Bmp, _1, test::BmpOptions{4}), 5},
    {"bmp 8 bit", "a", kUsual, std::bind(Bmp, _1, test::BmpOptions{8}), 5},
    {"bmp 8 bit top-down", "a.jpeg", kUsual, std::bind(Bmp, _1, test::BmpOptions{8, 0, true}), 5},
    {"bmp 8 bit rle", "a.jpg", kUsual, std::bind(Bmp, _1, test::BmpOptions{8, 1}), 5},
    {"bmp 4 bit rle", "a.jpg", kUsual, std::bind(Bmp, _1, test::BmpOptions{4, 2}), 5},
    {"bmp 16 bit 555", "a.png", kUsual, std::bind(Bmp, _1, test::BmpOptions{16}), 5},
    {"bmp 16 bit 565 masks", "a.png", kUsual, std::bind(Bmp, _1, test::BmpOptions{16, 3}), 5},
    {"bmp 24 bit", "a.jpg", kUsual, std::bind(Bmp, _1, test::BmpOptions{24}), 5},
    {"bmp 24 bit top-down", "a.jpg", kUsual, std::bind(Bmp, _1, test::BmpOptions{24, 0, true}), 5},
    {"bmp 24 bit core header", "a.jpg", kUsual,
     std::bind(Bmp, _1, test::BmpOptions{24, 0, false, true}), 5},
    {"bmp 8 bit core header", "a.jpg", kUsual,
     std::bind(Bmp, _1, test::BmpOptions{8, 0, false, true}), 5},
    {"bmp 32 bit", "a.jpg", kUsual, std::bind(Bmp, _1, test::BmpOptions{32}), 5},
    {"bmp 32 bit masks", "a.jpg", kUsual, std::bind(Bmp, _1, test::BmpOptions{32, 3}), 5},
    {"bmp 32 bit masks in header", "a.jpg", kUsual,
     std::bind(Bmp, _1, test::BmpOptions{32, 3, true, false, true}), 5},
    {"png grey 1", "a.jpg", kTwo, std::bind(Png, _1, test::PngOptions{0, 1}), 5},
    {"png grey 2", "a.jpg", kGreys, std::bind(Png, _1, test::PngOptions{0, 2}), 5},
    {"png grey 4", "a.bmp", kGreys, std::bind(Png, _1, test::PngOptions{0, 4}), 5},
    {"png grey 8", "a.bmp", kGreys, std::bind(Png, _1, test::PngOptions{0, 8}), 5},
    {"png grey 16", "a.bmp", kGreys, std::bind(Png, _1, test::PngOptions{0, 16}), 5},
    {"png grey alpha 8", "a.bmp", kGreysTranslucent, std::bind(Png, _1, test::PngOptions{4, 8}), 5},
    {"png grey alpha 16", "a.bmp", kGreysTranslucent, std::bind(Png, _1, test::PngOptions{4, 16}),
     5},
    {"png rgb 8", "a.jpg", kUsual, std::bind(Png, _1, test::PngOptions{2, 8}), 5},
    {"png rgb 16", "a.jpg", kUsual, std::bind(Png, _1, test::PngOptions{2, 16}), 5},
    {"png rgb interlaced", "a.jpg", kUsual, std::bind(Png, _1, test::PngOptions{2, 8, true}), 5},
    {"png rgba 8", "a.jpg", kTranslucent, std::bind(Png, _1, test::PngOptions{6, 8}), 5},
    {"png rgba 16 interlaced", "a.jpg", kTranslucent,
     std::bind(Png, _1, test::PngOptions{6, 16, true}), 5},
    {"png palette 1", "a.jpg", kTwo, std::bind(Png, _1, test::PngOptions{3, 1}), 5},
    {"png palette 2", "a.jpg", kUsual, std::bind(Png, _1, test::PngOptions{3, 2}), 5},
    {"png palette 4 with transparency", "a.jpg", kTranslucent,
     std::bind(Png, _1, test::PngOptions{3, 4}), 5},
    {"png palette 8 interlaced", "a.jpg", kUsual, std::bind(Png, _1, test::PngOptions{3, 8, true}),
     5},
    {"jpeg baseline", "a.bmp", kUsual, std::bind(Jpeg, _1, test::JpegOptions{}), 16},
    {"jpeg progressive", "a.png", kUsual, std::bind(Jpeg, _1, test::JpegOptions{92, true}), 16},
    {"jpeg grey", "a.png", kGreys, std::bind(Jpeg, _1, test::JpegOptions{92, false, true}), 16},
    {"jpeg cmyk", "a.png", kUsual, std::bind(Jpeg, _1, test::JpegOptions{92, false, false, true}),
     16},
};

// Every layout the decoders accept, scaled up from 48 x 32 and down from 96 x 80.
TEST_F(Imaging, EveryLayoutDecodesToItsColoursWhateverTheFileName) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.label);
        // Neither size keeps its proportions: the first grows by 4/3 across and 2 down, the second
        // shrinks by 3 across and 2.5 down, so mixing up the axes would show.
        for (auto [sw, sh, tw, th] : {std::array{48, 32, 64, 64}, std::array{96, 80, 32, 32}}) {
            ByteVector bytes = c.encode(test::Quadrants(sw, sh, c.colours));
            std::vector<std::uint16_t> pixels = Decode(c.fileName, bytes, tw, th);
            // Decode returns an empty vector on failure, and the quadrant check would read past
            // its end.
            ASSERT_EQ(pixels.size(), static_cast<std::size_t>(tw) * th);
            ExpectQuadrants(pixels.data(), tw, th, c.colours, c.tolerance);
        }
    }
}

TEST_F(Imaging, PicturesComeBackAtExactlyTheRequestedSize) {
    struct Case {
        const char* label;
        int sourceWidth, sourceHeight, width, height;
        // A plain function pointer is enough because the lambdas capture nothing; each calls its
        // encoder with default options.
        ByteVector (*encode)(const RgbaPicture&);
    } cases[] = {
        {"jpeg 640x480 to 256", 640, 480, 256, 256,
         [](const RgbaPicture& p) { return test::EncodeJpeg(p); }},
        {"jpeg 1600x1600 to 256", 1600, 1600, 256, 256,
         [](const RgbaPicture& p) { return test::EncodeJpeg(p); }},
        {"jpeg 300x300 to 128", 300, 300, 128, 128,
         [](const RgbaPicture& p) { return test::EncodeJpeg(p); }},
        {"jpeg 100x80 to 256", 100, 80, 256, 256,
         [](const RgbaPicture& p) { return test::EncodeJpeg(p); }},
        {"jpeg 2000x500 to 64x128", 2000, 500, 64, 128,
         [](const RgbaPicture& p) { return test::EncodeJpeg(p); }},
        {"png 300x300 to 256", 300, 300, 256, 256,
         [](const RgbaPicture& p) { return test::EncodePng(p); }},
        {"png 400x100 to 128x256", 400, 100, 128, 256,
         [](const RgbaPicture& p) { return test::EncodePng(p); }},
        {"bmp 16x16 to 128", 16, 16, 128, 128,
         [](const RgbaPicture& p) { return test::EncodeBmp(p); }},
        {"bmp 300x200 to 100x60", 300, 200, 100, 60,
         [](const RgbaPicture& p) { return test::EncodeBmp(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ByteVector bytes = c.encode(test::Quadrants(c.sourceWidth, c.sourceHeight));
        // The name has no extension, so the format has to be recognised from the bytes.
        std::vector<std::uint16_t> pixels = Decode("picture", bytes, c.width, c.height);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.width) * c.height);
        // The tolerance suits JPEG and is used for the lossless formats as well, since this test
        // is about size and placement.
        ExpectQuadrants(pixels.data(), c.width, c.height, kUsual, 16);
    }
}

// Area averaging when shrinking, bilinear when growing, an exact copy at the same size; checked
// along each axis on the green channel, which keeps 6 bits.
TEST(ImagingResample, WeighsSourcePixelsAsDesignedAlongEachAxis) {
    // Green is packed as v x 63 / 255, rounded, so 100 gives 25 and 200 gives 49. Three to two:
    // each output covers 1.5 source pixels, so (0 + 90 / 2) / 1.5 = 30 gives 7 and (90 / 2 + 180)
    // / 1.5 = 150 gives 37. Two to four: samples fall a quarter pixel either side of each centre,
    // giving 0, 50, 150 and 200 with the edges clamped.
    struct Case {
        const char* label;
        std::vector<int> source;
        std::vector<int> expectedGreen6;
    } cases[] = {
        {"same size", {0, 100, 255}, {0, 25, 63}},
        {"halving averages pairs", {0, 200, 0, 200}, {25, 25}},
        {"three to two by covered area", {0, 90, 180}, {7, 37}},
        {"two to four bilinear", {0, 200}, {0, 12, 37, 49}},
        {"one to three", {200}, {49, 49, 49}},
    };
    for (const Case& c : cases) {
        int n = static_cast<int>(c.source.size());
        int m = static_cast<int>(c.expectedGreen6.size());
        // The same numbers are laid out once as a row and once as a column, so both scaling passes
        // have to agree.
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (vertical ? " down" : " across"));
            imaging::RgbPicture picture{vertical ? 1 : n, vertical ? n : 1, {}};
            for (int v : c.source)
                picture.rgb.insert(picture.rgb.end(), {0, static_cast<std::uint8_t>(v), 0});
            std::vector<std::uint16_t> out(static_cast<std::size_t>(m));
            ASSERT_TRUE(
                imaging::ResampleToRgb565(picture, vertical ? 1 : m, vertical ? m : 1, out.data()));
            for (int i = 0; i < m; ++i)
                EXPECT_EQ((out[i] >> 5) & 63, c.expectedGreen6[i]) << "pixel " << i;
        }
    }
}

TEST(ImagingResample, PacksRedIntoTheTopBits) {
    // Source and target are the same size, so each pure colour passes through unscaled and lights
    // just its own field.
    imaging::RgbPicture picture{3, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255}};
    std::uint16_t out[3];
    ASSERT_TRUE(imaging::ResampleToRgb565(picture, 3, 1, out));
    EXPECT_EQ(out[0], 0xF800);
    EXPECT_EQ(out[1], 0x07E0);
    EXPECT_EQ(out[2], 0x001F);
}

// Run-length data written by hand: runs, absolute runs with padding, a jump, pixels never
// written (black), end of line and end of picture.
TEST_F(Imaging, RunLengthBitmapsFollowEveryCommand) {
    // The data stores the bottom row first while the expected pixels start at the top, so each
    // list reads upwards against the other. In the four-bit case one byte holds two pixels: a run
    // of 4 with 0x12 alternates colours 1 and 2.
    const Colour k = {0, 0, 0}, r = {255, 0, 0}, g = {0, 255, 0}, b = {0, 0, 255};
    struct Case {
        const char* label;
        int bitCount, compression;
        ByteVector data;
        std::vector<Colour> expected; // 4 x 3, top row first
    } cases[] = {
        {"rle8",
         8,
         1,
         {4, 1, 0, 0,                   // bottom row: four of colour 1
          0, 3, 2, 3, 2, 0, 1, 3, 0, 0, // absolute 2 3 2 with padding, then one 3
          0, 2, 2, 0, 2, 2, 0, 1},      // jump two right, two of colour 2, end
         {k, k, g, g, g, b, g, b, r, r, r, r}},
        {"rle4",
         4,
         2,
         {4, 0x12, 0, 0,           // bottom row: 1 2 1 2
          0, 3, 0x32, 0x10, 0, 1}, // absolute 3 2 1, end
         {k, k, k, k, b, g, r, k, r, g, r, g}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Palette entry 0 is (9, 9, 9) and not black, so a pixel filled from the palette can be
        // told from one never written.
        test::BmpFields fields{4, 3, c.bitCount, c.compression, {{9, 9, 9}, r, g, b}};
        // The target size equals the source size, so nothing is blended and the comparison below
        // can allow no tolerance.
        std::vector<std::uint16_t> pixels = Decode("rle.bmp", test::BmpFile(fields, c.data), 4, 3);
        ASSERT_EQ(pixels.size(), 12u);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(Near(Expand565(pixels[i]), OverBlack(c.expected[i]), 0)) << "pixel " << i;
    }
}

TEST_F(Imaging, ImagesFromABufferReadTheCallersBytesInPlace) {
    // The image keeps pointing at this vector, so it must neither be freed nor resized until the
    // bitmap has been made.
    ByteVector bytes = test::EncodeBmp(test::Quadrants(2, 2), {24});
    IImage* image = nullptr;
    ASSERT_EQ(factory->CreateImageFromBuffer(bytes.data(), static_cast<UINT>(bytes.size()),
                                             BufferDisposalFlagNone, &image),
              S_OK);
    // Bottom-left pixel (first in the file) turned from blue to green after the image exists.
    std::size_t offset = bytes[10];
    // A 24-bit BMP stores blue, green, red, so 0, 255, 0 is pure green.
    bytes[offset] = 0, bytes[offset + 1] = 255, bytes[offset + 2] = 0;
    IBitmapImage* bitmap = nullptr;
    ASSERT_EQ(factory->CreateBitmapFromImage(image, 2, 2, PixelFormat16bppRGB565,
                                             InterpolationHintDefault, &bitmap),
              S_OK);
    BitmapData data{};
    ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &data), S_OK);
    // The bitmap runs from the top down, so in a picture two pixels wide index 2 is the bottom
    // left one.
    EXPECT_EQ(static_cast<const std::uint16_t*>(data.Scan0)[2], 0x07E0);
    bitmap->UnlockBits(&data);
    bitmap->Release();
    image->Release();

    // This flag would hand the buffer over to be freed by the image, which is not supported; the
    // call must refuse and clear the pointer left from before.
    EXPECT_EQ(factory->CreateImageFromBuffer(bytes.data(), static_cast<UINT>(bytes.size()),
                                             BufferDisposalFlagGlobalFree, &image),
              E_NOTIMPL);
    EXPECT_EQ(image, nullptr);
}

TEST_F(Imaging, LockingGivesTheRectangleAndOneLockAtATime) {
    ByteVector bytes = test::EncodePng(test::Quadrants(64, 64));
    IImage* image = nullptr;
    ASSERT_EQ(factory->CreateImageFromBuffer(bytes.data(), static_cast<UINT>(bytes.size()),
                                             BufferDisposalFlagNone, &image),
              S_OK);
    IBitmapImage* bitmap = nullptr;
    // A pixel format other than RGB565 is reported as not implemented, while a width of zero is an
    // invalid argument.
    EXPECT_EQ(factory->CreateBitmapFromImage(image, 64, 64, 0x22009 /* 32bpp ARGB */,
                                             InterpolationHintDefault, &bitmap),
              E_NOTIMPL);
    EXPECT_EQ(factory->CreateBitmapFromImage(image, 0, 64, PixelFormat16bppRGB565,
                                             InterpolationHintDefault, &bitmap),
              E_INVALIDARG);
    EXPECT_EQ(bitmap, nullptr);
    ASSERT_EQ(factory->CreateBitmapFromImage(image, 64, 64, PixelFormat16bppRGB565,
                                             InterpolationHintDefault, &bitmap),
              S_OK);
    image->Release();

    BitmapData whole{};
    ASSERT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &whole), S_OK);
    BitmapData other{};
    // A second lock is refused while the first is held, even for reading.
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &other), E_FAIL);
    // Unlocking with data that did not come from the lock fails and leaves the real lock in place,
    // so the next line can still release it.
    EXPECT_EQ(bitmap->UnlockBits(&other), E_INVALIDARG);
    ASSERT_EQ(bitmap->UnlockBits(&whole), S_OK);

    // Right and bottom are exclusive: the rectangle is 56 - 40 = 16 wide and 40 - 8 = 32 high.
    RECT part = {40, 8, 56, 40};
    BitmapData data{};
    ASSERT_EQ(bitmap->LockBits(&part, ImageLockModeRead, PixelFormat16bppRGB565, &data), S_OK);
    EXPECT_EQ(data.Width, 16u);
    EXPECT_EQ(data.Height, 32u);
    // The stride stays that of the whole bitmap, 64 x 2 bytes, because the lock points into the
    // full pixels and does not copy the part out.
    EXPECT_EQ(data.Stride, 128);
    // Eight rows of 64 pixels plus 40 is 552 pixels from the start. The earlier Scan0 serves just
    // as an address to compare with; its lock is gone.
    EXPECT_EQ(data.Scan0, static_cast<std::uint16_t*>(whole.Scan0) + 8 * 64 + 40);
    EXPECT_EQ(*static_cast<std::uint16_t*>(data.Scan0), 0x07E0); // in the green quadrant
    ASSERT_EQ(bitmap->UnlockBits(&data), S_OK);

    // In turn: a negative left edge, one pixel too wide, one pixel too high, no width, and a top
    // below the bottom.
    const RECT bad[] = {{-1, 0, 8, 8}, {0, 0, 65, 8}, {0, 0, 8, 65}, {8, 0, 8, 8}, {0, 9, 8, 8}};
    for (const RECT& r : bad)
        EXPECT_EQ(bitmap->LockBits(&r, ImageLockModeRead, PixelFormat16bppRGB565, &data),
                  E_INVALIDARG)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // Locking into a buffer supplied by the caller is refused.
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeUserInputBuf, PixelFormat16bppRGB565, &data),
              E_INVALIDARG);
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, 0x22009, &data), E_NOTIMPL);
    bitmap->Release();
}

// A PNG chunk with its CRC recomputed, so only the field under test is wrong.
ByteVector PngWithHeader(std::uint32_t width, std::uint32_t height) {
    // After the 8-byte signature come the length, the type at 12, the width at 16 and the height
    // at 20, both with the highest byte first.
    ByteVector png = test::EncodePng(test::Quadrants(8, 8));
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The checksum covers the type and the 13 data bytes, 17 in all from offset 12, and is stored
    // right after them at 29.
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &png[12], 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

std::size_t Find(const ByteVector& bytes, const char* text) {
    std::string_view needle(text);
    // Adding to i rather than subtracting from the size keeps the unsigned arithmetic from
    // wrapping when the needle is longer than the bytes.
    for (std::size_t i = 0; i + needle.size() <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], needle.data(), needle.size()) == 0)
            return i;
    // The size stands for not found, so callers that index with the result rely on the text being
    // there.
    return bytes.size();
}

// Takes its own copy, so the caller's bytes stay whole. keep must not exceed the size, or resize
// would append zeros.
ByteVector Cut(ByteVector bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// The bytes are built when the test asks for them, so the table itself holds just small functions.
struct DamagedCase {
    const char* label;
    std::function<ByteVector()> make;
};

const DamagedCase kDamaged[] = {
    {"zero bytes", [] { return ByteVector{}; }},
    {"text", [] { return ByteVector{'h', 'e', 'l', 'l', 'o', '\n'}; }},
    {"jpeg cut in half",
     [] {
         ByteVector jpeg = test::EncodeJpeg(test::Quadrants(64, 64));
         return Cut(jpeg, jpeg.size() / 2);
     }},
    {"jpeg cut in its header", [] { return Cut(test::EncodeJpeg(test::Quadrants(64, 64)), 100); }},
    {"jpeg claiming 65000 x 65000",
     [] {
         ByteVector jpeg = test::EncodeJpeg(test::Quadrants(16, 16));
         std::size_t sof = Find(jpeg, "\xFF\xC0");
         // After the two marker bytes come two of length and one of precision, then the height at
         // +5 and the width at +7. 0xFDE8 is 65000.
         jpeg[sof + 5] = 0xFD, jpeg[sof + 6] = 0xE8, jpeg[sof + 7] = 0xFD, jpeg[sof + 8] = 0xE8;
         return jpeg;
     }},
    {"png with a bad pixel-chunk crc",
     [] {
         ByteVector png = test::EncodePng(test::Quadrants(64, 64));
         // The data begins four bytes after the start of the type, so this flips a bit in its
         // third byte while the stored checksum stays as it was.
         png[Find(png, "IDAT") + 6] ^= 0x01;
         return png;
     }},
    {"png with a bad header crc",
     [] {
         ByteVector png = test::EncodePng(test::Quadrants(64, 64));
         // The header's checksum occupies bytes 29 to 32, so the header fields themselves remain
         // correct.
         png[30] ^= 0xFF;
         return png;
     }},
    {"png cut in its pixels",
     [] {
         ByteVector png = test::EncodePng(test::Quadrants(64, 64));
         // Keeps the chunk type and 16 bytes of its data, so the chunk promises more than the file
         // holds.
         return Cut(png, Find(png, "IDAT") + 20);
     }},
    {"png claiming 100000 x 100000", [] { return PngWithHeader(100000, 100000); }},
    {"png claiming 0 x 8", [] { return PngWithHeader(0, 8); }},
    {"bmp whose rows run past the end",
     [] {
         ByteVector bmp = test::EncodeBmp(test::Quadrants(64, 64));
         // A 64-pixel row takes 192 bytes and needs no padding, so exactly the last stored row is
         // missing.
         return Cut(bmp, bmp.size() - 64 * 3);
     }},
    {"bmp whose pixels start past the end",
     [] {
         ByteVector bmp = test::EncodeBmp(test::Quadrants(4, 4));
         // This is the third byte of the pixel offset, worth 65536 a unit.
         bmp[12] = 0x10; // offset 0x100000
         return bmp;
     }},
    {"bmp claiming 100000 x 100000",
     [] {
         return test::BmpFile({100000, 100000, 24}, ByteVector(64));
     }},
    {"bmp whose size overflows 32 bits",
     [] {
         return test::BmpFile({0x7FFFFFFF, 0x7FFFFFFF, 32}, ByteVector(64));
     }},
    {"bmp of the most negative height",
     [] {
         // A negative height marks a top-down bitmap, but this value has no positive counterpart
         // in 32 bits, so it cannot simply be negated.
         return test::BmpFile({4, static_cast<std::int32_t>(0x80000000u), 24}, ByteVector(64));
     }},
    {"bmp of negative width",
     [] {
         return test::BmpFile({-4, 4, 24}, ByteVector(64));
     }},
    {"bmp whose palette runs past the end",
     [] {
         // The header claims 256 palette entries, 1024 bytes at four each, while 16 bytes follow
         // it.
         return test::BmpFile({4, 4, 8, 0, {}, 256}, ByteVector(16));
     }},
    {"bmp of 7 bits",
     [] {
         return test::BmpFile({4, 4, 7}, ByteVector(64));
     }},
    // Small files claiming pictures far beyond what their bytes could hold are refused before
    // anything is allocated for them.
    {"rle8 bmp of 1 x 67108864 in 1080 bytes",
     [] {
         ByteVector rows(1020, 0); // end of line, again and again
         rows.insert(rows.end(), {0, 1});
         return test::BmpFile({1, 67108864, 8, 1, {{1, 2, 3}}}, rows);
     }},
    {"png claiming 8000 x 8000", [] { return PngWithHeader(8000, 8000); }},
    {"progressive jpeg claiming 8192 x 8192",
     [] {
         ByteVector jpeg = test::EncodeJpeg(test::Quadrants(16, 16), {92, true});
         std::size_t sof = Find(jpeg, "\xFF\xC2");
         // The progressive frame header has the same layout as the baseline one; 0x2000 is 8192.
         jpeg[sof + 5] = 0x20, jpeg[sof + 6] = 0x00, jpeg[sof + 7] = 0x20, jpeg[sof + 8] = 0x00;
         return jpeg;
     }},
    {"jpeg of 128 scans",
     [] { return test::EncodeJpeg(test::Quadrants(64, 64), {.grey = true, .scans = 128}); }},
    {"bmp rle cut short",
     [] {
         // One full row is followed by an absolute run of three pixels of which a single byte is
         // present.
         return test::BmpFile({4, 4, 8, 1, {{1, 2, 3}}}, ByteVector{4, 0, 0, 0, 0, 3, 0});
     }},
    {"bmp rle top-down",
     [] {
         // The BMP format does not allow run-length data in a top-down bitmap.
         return test::BmpFile({4, -1, 8, 1, {{1, 2, 3}}}, ByteVector{4, 0, 0, 1});
     }},
    {"bmp header cut short", [] { return Cut(test::EncodeBmp(test::Quadrants(4, 4)), 30); }},
    {"png of 1 x 1 whose image data inflates 64 MB past its row",
     [] {
         // The row needs its filter byte and three colour bytes; the zeros after them compress to
         // very little, so the file stays small.
         return test::PngFromImageData({.rows = {0, 1, 2, 3}, .zerosAfter = 64u << 20});
     }},
};

// Through a file and through a buffer, every damaged picture fails and leaves nothing behind;
// under the sanitizers this also shows that nothing is read outside the bytes given.
TEST_F(Imaging, DamagedPicturesFailCleanly) {
    for (const DamagedCase& c : kDamaged) {
        SCOPED_TRACE(c.label);
        ByteVector bytes = c.make();
        std::u16string path = Store("damaged.jpg", bytes);
        IImage* image = reinterpret_cast<IImage*>(&bytes); // not null: must be cleared
        IBitmapImage* bitmap = nullptr;
        HRESULT fromFile = factory->CreateImageFromFile(path.c_str(), &image);
        // Damage may be noticed when the image is created or when its pixels are decoded. Both are
        // accepted, but one of the two has to fail.
        if (SUCCEEDED(fromFile)) {
            EXPECT_TRUE(FAILED(factory->CreateBitmapFromImage(image, 32, 32, PixelFormat16bppRGB565,
                                                              InterpolationHintDefault, &bitmap)));
            image->Release();
        } else {
            EXPECT_EQ(image, nullptr);
        }
        // A heap copy of exactly the file's size, so any read past the end is caught.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
        // For the empty case this is a zero-length block: the pointer is valid but not one byte
        // may be read.
        std::copy(bytes.begin(), bytes.end(), exact.get());
        if (SUCCEEDED(factory->CreateImageFromBuffer(exact.get(), static_cast<UINT>(bytes.size()),
                                                     BufferDisposalFlagNone, &image))) {
            EXPECT_TRUE(FAILED(factory->CreateBitmapFromImage(image, 32, 32, PixelFormat16bppRGB565,
                                                              InterpolationHintDefault, &bitmap)));
            // The image refers to the heap block, so it is released before the block is freed at
            // the end of the loop body.
            image->Release();
        }
        // Neither route may have left a bitmap behind.
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(ImagingLiveObjectCount(), 1); // the factory alone
    }
}

TEST_F(Imaging, MissingFilesAndBadPathsFail) {
    IImage* image = nullptr;
    // A missing file, a missing folder, a path that is not absolute, and the card itself, which is
    // a folder and not a file.
    const char16_t* paths[] = {u"\\SD Card\\absent.jpg", u"\\no\\such\\folder\\x.bmp",
                               u"relative.jpg", u"\\SD Card"};
    for (const char16_t* path : paths) {
        HRESULT result = factory->CreateImageFromFile(path, &image);
        EXPECT_TRUE(FAILED(result)) << WideToUtf8(path);
        EXPECT_EQ(image, nullptr);
    }
    // A file missing from an existing folder is the one case whose exact error code is fixed here.
    EXPECT_EQ(factory->CreateImageFromFile(u"\\SD Card\\absent.jpg", &image),
              IMAGING_E_FILE_NOT_FOUND);
    EXPECT_EQ(ImagingLiveObjectCount(), 1);
}

// The usual one line names the picture and says why; the pixels are never allocated.
TEST_F(Imaging, PicturesTooLargeForTheirFilesAreRefusedInOneLine) {
    ByteVector rows(1020, 0);
    rows.insert(rows.end(), {0, 1});
    std::u16string path = Store("tall.bmp", test::BmpFile({1, 67108864, 8, 1, {{1, 2, 3}}}, rows));
    IImage* image = nullptr;
    // Creating the image succeeds because the size is judged when the pixels are asked for.
    ASSERT_EQ(factory->CreateImageFromFile(path.c_str(), &image), S_OK);
    IBitmapImage* bitmap = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(factory->CreateBitmapFromImage(image, 128, 128, PixelFormat16bppRGB565,
                                             InterpolationHintDefault, &bitmap),
              E_FAIL);
    std::string err = ::testing::internal::GetCapturedStderr();
    image->Release();
    // The 192 MB are 67108864 pixels at three bytes each. The 1080 bytes are 54 of headers, 4 of
    // palette and 1022 of row data.
    EXPECT_EQ(err, "quillory: picture " + (card.path() / "tall.bmp").string() +
                       ": picture of 1 x 67108864 pixels would take 192 "
                       "MB to decode, too much for a file of 1080 bytes\n");
}

// Tall and narrow, within its file's budget: every row is read once and the picture comes back
// averaged down and widened.
TEST_F(Imaging, TallNarrowPicturesShrinkDownAndGrowAcross) {
    ByteVector rows;
    // A run of two pixels takes its colours from the two halves of 0x13: palette entry 1, red,
    // then entry 3, blue. The two zeros end the row.
    for (int y = 0; y < 1000; ++y) // one red pixel and one blue a row
        rows.insert(rows.end(), {2, 0x13, 0, 0});
    rows.insert(rows.end(), {0, 1});
    std::vector<std::uint16_t> pixels = Decode(
        "narrow.bmp",
        test::BmpFile({2, 1000, 4, 2, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}}, rows),
        256, 4);
    // All 1000 rows are alike, so averaging 250 of them into each output row changes nothing.
    ASSERT_EQ(pixels.size(), 256u * 4);
    for (int y = 0; y < 4; ++y) {
        // Sample points beyond the centre of an outer pixel are clamped to it, so the edges keep
        // pure colours while those between them blend.
        EXPECT_EQ(pixels[y * 256 + 0], 0xF800) << y;   // left edge: red
        EXPECT_EQ(pixels[y * 256 + 255], 0x001F) << y; // right edge: blue
    }
}

// A pipe with no writer would hold the open, and the demo with it, for ever.
TEST_F(Imaging, PipesAreRefusedWithoutWaiting) {
    for (const char* name : {"002.jpg", "star.bmp"}) {
        // The names end in picture extensions, so nothing but the kind of file can give the pipe
        // away.
        ASSERT_EQ(mkfifo((card.path() / name).c_str(), 0600), 0);
        std::u16string path = u"\\SD Card\\" + Utf8ToWide(name);
        IImage* image = nullptr;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(factory->CreateImageFromFile(path.c_str(), &image), E_FAIL) << name;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(image, nullptr);
        EXPECT_THAT(err, ::testing::HasSubstr(std::string(name) + ": not a regular file"));
        // One newline means the refusal is reported once, in a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    }
}

// The bytes PNG image data inflates to: each row its filter byte (0, none) and its pixels.
ByteVector Rows(int width, int height, std::uint8_t first) {
    // Pixel bytes count up from first across row ends and wrap at 256. Rows(2, 2, 1) is 0, 1 to 6,
    // 0, 7 to 12.
    ByteVector rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int i = 0; i < width * 3; ++i)
            rows.push_back(static_cast<std::uint8_t>(first + y * width * 3 + i));
    }
    return rows;
}

// libpng would inflate all image data after the last row only to drop it. Image data running on
// past the rows is refused: before anything is inflated when there is more of it than the rows
// could take, else once the last row is read. What an encoder leaves after the rows (the
// stream's end, however it falls across chunks) is no reason to refuse.
TEST(PngImageData, ReadingEndsWithTheLastRow) {
    // A 2 x 2 interlaced picture comes in three passes: pixel (0,0), pixel (1,0), then row 1.
    ByteVector interlaced = {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};
    constexpr std::uint64_t kMore = 64u << 20;
    struct Case {
        const char* label;
        // Fields not named in a case keep their defaults. The "a row short" case supplies 7 of the
        // 14 bytes its picture needs.
        test::PngImageData data;
        bool decoded;
    } cases[] = {
        {"rows alone", {.width = 2, .height = 2, .rows = Rows(2, 2, 1)}, true},
        {"a byte a chunk", {.width = 2, .height = 2, .rows = Rows(2, 2, 1), .chunkBytes = 1}, true},
        {"interlaced, a byte a chunk",
         {.width = 2, .height = 2, .interlaced = true, .rows = interlaced, .chunkBytes = 1},
         true},
        {"a few bytes more than the rows",
         {.width = 2, .height = 2, .rows = Rows(2, 2, 1), .zerosAfter = 16},
         true},
        {"64 MB more, one chunk",
         {.width = 2,
          .height = 2,
          .rows = Rows(2, 2, 1),
          .zerosAfter = kMore,
          .chunkBytes = 1 << 30},
         false},
        {"64 MB more, small chunks",
         {.width = 2, .height = 2, .rows = Rows(2, 2, 1), .zerosAfter = kMore, .chunkBytes = 8192},
         false},
        {"64 MB more, interlaced",
         {.width = 2, .height = 2, .interlaced = true, .rows = interlaced, .zerosAfter = kMore},
         false},
        // Image data no larger than the rows could take is only found out after the last row.
        {"16 MB more, within the size of 64 x 64 rows",
         {.width = 64, .height = 64, .rows = Rows(64, 64, 1), .zerosAfter = 16u << 20},
         false},
        {"a row short", {.width = 2, .height = 2, .rows = Rows(2, 1, 1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ByteVector bytes = test::PngFromImageData(c.data);
        imaging::RgbPicture picture;
        std::string why;
        ASSERT_EQ(imaging::DecodePng(bytes, picture, why), c.decoded) << why;
        if (!c.decoded) {
            // A refused picture must not hand over pixels, even when all its rows had been read
            // before the surplus was found.
            EXPECT_EQ(picture.rgb.size(), 0u);
            // The picture that is a row short fails for another reason, so the wording is checked
            // just where zeros were added.
            if (c.data.zerosAfter > 0) {
                EXPECT_EQ(why, "PNG image data runs on past the picture's rows");
            }
            continue;
        }
        // All the cases that decode are 2 x 2 pictures, so one set of expectations serves them.
        EXPECT_EQ(picture.width, 2);
        EXPECT_EQ(picture.height, 2);
        ByteVector expected;
        // The interlaced passes carry the same pixels as the plain rows, so both forms must give 1
        // to 12 in order.
        for (std::uint8_t v = 1; v <= 12; ++v)
            expected.push_back(v);
        EXPECT_EQ(ByteVector(picture.rgb.begin(), picture.rgb.end()), expected);
    }
}

// Frames read back and reference pictures take no more than any picture may: a small file
// declaring a huge picture, or inflating to one, is refused with the reason.
TEST(PngFiles, ReadBackWithinTheDecodingBudget) {
    TempFolder dir;
    struct Case {
        const char* name;
        ByteVector bytes;
        const char* why; // empty: read
    } cases[] = {
        {"good.png", test::EncodePng(test::Quadrants(8, 4)), ""},
        {"wide.png", PngWithHeader(1000000, 1431),
         "picture of 1000000 x 1431 pixels is larger than the limit of 67108864 pixels"},
        {"budget.png", PngWithHeader(4096, 4096),
         "picture of 4096 x 4096 pixels would take 65 MB to decode, too much for a file of"},
        {"bomb.png", test::PngFromImageData({.rows = {0, 1, 2, 3}, .zerosAfter = 64u << 20}),
         "PNG image data runs on past the picture's rows"},
        {"text.png", ByteVector(40, 'x'), "Not a PNG file"},
        {"empty.png", ByteVector{}, "PNG data ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFile(dir.path() / c.name, c.bytes);
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgb;
        std::string why;
        bool read = ReadPngRgb(dir.path() / c.name, width, height, rgb, &why);
        // An empty reason in the table means that the file should be read.
        EXPECT_EQ(read, *c.why == 0) << why;
        // An empty string is found in any text, so for the good file this puts no condition on
        // why.
        EXPECT_THAT(why, ::testing::HasSubstr(c.why));
        if (read) {
            EXPECT_EQ(width, 8);
            EXPECT_EQ(height, 4);
            // Three bytes a pixel with no padding: 96 bytes for 8 x 4.
            EXPECT_EQ(rgb.size(), 8u * 4 * 3);
            EXPECT_EQ(rgb[0], 255); // the top-left quadrant is red
        }
    }
    // Nothing ever writes to this pipe, so opening it in the ordinary blocking way would hang the
    // test.
    ASSERT_EQ(mkfifo((dir.path() / "pipe.png").c_str(), 0600), 0);
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::string why;
    EXPECT_FALSE(ReadPngRgb(dir.path() / "pipe.png", width, height, rgb, &why));
    EXPECT_EQ(why, "not a regular file");
    // A missing file has to fail too; its message is left open.
    EXPECT_FALSE(ReadPngRgb(dir.path() / "absent.png", width, height, rgb, &why));
}

} // namespace
