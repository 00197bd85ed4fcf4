// The shared factory and DecodeImageToRGB565: pictures into a caller's buffer, failures that
// leave the buffer and the slots as they were, and nothing left alive between decodes.
#include "platform/files.h"
#include "support/encode_image.h"
#include "support/test_support.h"
#include "toolkit/image_decode.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// RGB565 keeps red in the top five bits, green in the middle six and blue in the low five, so full
// red is 31 << 11 = 0xF800.
constexpr std::uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF;

// Gives each test an empty storage card in a temporary folder and checks at the end that no
// imaging object outlived it. A test must leave exactly one COM initialisation open, because
// TearDown ends one unconditionally.
class ImageDecode : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ForgetImagingLeftovers();
        SetStorageCardFolder(card.path());
    }
    void TearDown() override {
        // The factory has to go before COM is shut down, and the live count is read only after
        // both.
        if (g_imagingFactory != nullptr)
            g_imagingFactory->Release();
        g_imagingFactory = nullptr;
        CoUninitialize();
        EXPECT_EQ(ImagingLiveObjectCount(), 0);
        SetStorageCardFolder({});
    }

  public:
    // Public because the case table's lambdas reach it through an ImageDecode reference, which
    // protected access from a derived test would not allow. The name is widened char by char, so
    // keep it ASCII.
    std::u16string Store(const std::string& name, const test::ByteVector& bytes) {
        test::WriteFile(card.path() / name, bytes);
        return u"\\SD Card\\" + std::u16string(name.begin(), name.end());
    }

    TempFolder card;
};

// The quadrant centres of a width x height RGB565 buffer.
std::vector<std::uint16_t> QuadrantCentres(const std::vector<std::uint16_t>& pixels, int width,
                                           int height) {
    std::vector<std::uint16_t> centres;
    // Order is top left, top right, bottom left, bottom right. For 256 x 256 the samples sit at 64
    // and 192 on both axes, well away from edges where scaling could blend colours.
    for (int y : {height / 4, height * 3 / 4})
        for (int x : {width / 4, width * 3 / 4})
            centres.push_back(pixels[static_cast<std::size_t>(y) * width + x]);
    return centres;
}

TEST_F(ImageDecode, SharedFactoryReplacesAndReleasesTheEarlierOne) {
    EXPECT_EQ(CreateSharedImagingFactory(), S_OK);
    IImagingFactory* first = g_imagingFactory;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CreateSharedImagingFactory(), S_OK);
    EXPECT_NE(g_imagingFactory, nullptr);
    // A count of one shows that the second call released the first factory. Comparing the two
    // pointers would prove little, since an address can be reused.
    EXPECT_EQ(ImagingLiveObjectCount(), 1);
    CoUninitialize(); // one of the two initialisations; TearDown ends the other
}

TEST_F(ImageDecode, SharedFactoryIsNotCreatedWhenComRefusesToStart) {
    // Claims the thread for a different threading model first. The refused initialisation adds
    // nothing to balance, so TearDown's CoUninitialize pairs with this call.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CreateSharedImagingFactory(), RPC_E_CHANGED_MODE);
    EXPECT_EQ(g_imagingFactory, nullptr);
    EXPECT_EQ(ImagingLiveObjectCount(), 0);
}

// The particle demos' pattern: two pictures of different kinds, one buffer, one after the other.
TEST_F(ImageDecode, TwoDecodesInARowFillTheBufferAndLeaveNothingBehind) {
    ASSERT_EQ(CreateSharedImagingFactory(), S_OK);
    std::u16string star = Store("star.bmp", test::EncodeBmp(test::Quadrants(40, 40)));
    // Named like a JPEG, holding a PNG; the content decides.
    std::u16string cover = Store("002.jpg", test::EncodePng(test::Quadrants(300, 200)));
    std::vector<std::uint16_t> buffer(256 * 256, 0x1234);

    ASSERT_EQ(DecodeImageToRGB565(star.c_str(), buffer.data(), 256, 256), 1);
    EXPECT_EQ(QuadrantCentres(buffer, 256, 256),
              (std::vector<std::uint16_t>{kRed, kGreen, kBlue, kWhite}));
    EXPECT_EQ(g_decodedImage, nullptr);
    // The one object still alive is the factory itself.
    EXPECT_EQ(ImagingLiveObjectCount(), 1);

    // Refilled so that pixels left by the first decode cannot pass for the second one's.
    std::fill(buffer.begin(), buffer.end(), 0x1234);
    ASSERT_EQ(DecodeImageToRGB565(cover.c_str(), buffer.data(), 128, 128), 1);
    EXPECT_EQ(QuadrantCentres(buffer, 128, 128),
              (std::vector<std::uint16_t>{kRed, kGreen, kBlue, kWhite}));
    // Only 128 x 128 pixels were asked for; the rest of the buffer is not the decoder's.
    EXPECT_EQ(buffer[128 * 128], 0x1234);
    // The pixels fill 128 * 128 = 16384 consecutive entries, so the entry just past them and the
    // very last one must both keep the filler.
    EXPECT_EQ(buffer.back(), 0x1234);
    EXPECT_EQ(g_decodedImage, nullptr);
    EXPECT_EQ(ImagingLiveObjectCount(), 1);
}

TEST_F(ImageDecode, JpegsAreDecodedToo) {
    ASSERT_EQ(CreateSharedImagingFactory(), S_OK);
    std::u16string path = Store("001.bmp", test::EncodeJpeg(test::Quadrants(640, 480)));
    std::vector<std::uint16_t> buffer(256 * 256);
    ASSERT_EQ(DecodeImageToRGB565(path.c_str(), buffer.data(), 256, 256), 1);
    std::vector<std::uint16_t> centres = QuadrantCentres(buffer, 256, 256);
    // The mask 0xE71C keeps bits 15-13, 10-8 and 4-2. A slightly off red such as 0xF020 still
    // reduces to 0xE000, the same as kRed.
    const std::uint16_t expected[4] = {kRed, kGreen, kBlue, kWhite};
    // Lossy: compare the top three bits of each channel only.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(centres[i] & 0xE71C, expected[i] & 0xE71C) << "quadrant " << i;
}

// The row without a factory must stay first: the loop creates the factory at the first row that
// needs it and keeps it for the rest.
TEST_F(ImageDecode, FailuresLeaveTheBufferAndTheSlotsAsTheyWere) {
    struct Case {
        const char* label;
        bool factory;
        // A function rather than a string, so each file is written only when its row runs; later
        // rows may overwrite an earlier a.bmp or a.jpg.
        std::function<std::u16string(ImageDecode&)> path;
        int width, height;
    } cases[] = {
        {"no factory", false,
         [](ImageDecode& t) { return t.Store("a.bmp", test::EncodeBmp(test::Quadrants(8, 8))); },
         64, 64},
        {"missing file", true, [](ImageDecode&) { return std::u16string(u"\\SD Card\\none.jpg"); },
         64, 64},
        {"not a picture", true,
         [](ImageDecode& t) { return t.Store("a.jpg", test::ByteVector(100, 'x')); }, 64, 64},
        {"damaged picture", true,
         [](ImageDecode& t) {
             test::ByteVector jpeg = test::EncodeJpeg(test::Quadrants(64, 64));
             // Cutting the data in half makes a file that starts as a real JPEG but ends early;
             // none of its pixels may reach the buffer.
             jpeg.resize(jpeg.size() / 2);
             return t.Store("a.jpg", jpeg);
         },
         64, 64},
        {"zero width", true,
         [](ImageDecode& t) { return t.Store("a.bmp", test::EncodeBmp(test::Quadrants(8, 8))); }, 0,
         64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.factory && g_imagingFactory == nullptr) {
            ASSERT_EQ(CreateSharedImagingFactory(), S_OK);
        }
        // Zero in the first row and one once the factory exists, hence a comparison with the
        // earlier count instead of a fixed number.
        int before = ImagingLiveObjectCount();
        std::u16string path = c.path(*this);
        std::vector<std::uint16_t> buffer(64 * 64, 0xBEEF);
        EXPECT_EQ(DecodeImageToRGB565(path.c_str(), buffer.data(), c.width, c.height), -1);
        EXPECT_EQ(buffer, std::vector<std::uint16_t>(64 * 64, 0xBEEF));
        EXPECT_EQ(g_decodedImage, nullptr);
        EXPECT_EQ(ImagingLiveObjectCount(), before);
    }
}

} // namespace
