// Image sources and the decoded image over the test decoders: opening,
// page information, one-call and progressive decoding, and failures.
#include <filesystem>
#include <atomic>
#include <thread>

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/system/text.h"
#include "plugins/image.h"
#include "plugins/tests/plugin_test_env.h"
#include "plugins/plugin_text.h"

using namespace plugtest;

namespace {

class ImageTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        CreateDIBFactory();
    }
    void TearDown() override {
        HostFixture::TearDown();
        DestroyDIBFactory();
    }
    std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        WriteFile(path, bytes);
        return path;
    }
};

TEST(FitSizeInBoxTest, FitsWithoutEnlarging) {
    struct Case {
        int boxW, boxH, w, h, outW, outH;
    };
    const Case cases[] = {
        {200, 200, 4000, 3000, 200, 150}, {200, 200, 3000, 4000, 150, 200}, {200, 200, 100, 50, 100, 50},
        {0, 100, 400, 200, 200, 100},     {100, 0, 400, 200, 100, 50},      {10, 10, 1000, 1, 10, 1},
        {0, 0, 0, 5, 0, 5},
    };
    for (const Case& c : cases) {
        const sys::SIZE s = FitSizeInBox(c.boxW, c.boxH, c.w, c.h);
        EXPECT_EQ(s.cx, c.outW) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
        EXPECT_EQ(s.cy, c.outH) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
    }
}

TEST_F(ImageTest, SourcesMapFilesAndReportTheirNature) {
    FileImageSource motorola(File("mm.bin", {'M', 'M', 0, 42}));
    ASSERT_EQ(motorola.Open(), 1);
    EXPECT_EQ(motorola.IsLittleEndian(), 0);
    EXPECT_EQ(motorola.m_size, 4);
    EXPECT_EQ(motorola.EnsureBytes(4), 1);
    EXPECT_EQ(motorola.EnsureBytes(5), 0);
    EXPECT_EQ(motorola.m_available, 4);
    std::int32_t notAFile = 7;
    motorola.GetName(&notAFile);
    EXPECT_EQ(notAFile, 0);
    motorola.Close();
    EXPECT_EQ(motorola.m_data, nullptr);
    ASSERT_EQ(motorola.Open(), 1);  // a closed source opens again

    FileImageSource intel(File("ii.bin", {'I', 'I', 0, 42}));
    ASSERT_EQ(intel.Open(), 1);
    EXPECT_EQ(intel.IsLittleEndian(), 1);
    FileImageSource empty(File("empty.bin", {}));
    EXPECT_EQ(empty.Open(), 0);
    FileImageSource missing(dir + "/missing.bin");
    EXPECT_EQ(missing.Open(), 0);
    FileImageSource folder(dir);
    EXPECT_EQ(folder.Open(), 0);
    FileImageSource window(File("window.bin", {1, 2, 3, 4, 5, 6}), 2, 3);
    ASSERT_EQ(window.Open(), 1);
    EXPECT_EQ(window.m_size, 3);
    EXPECT_EQ(window.m_data[0], 3);

    static const std::uint8_t bytes[] = {1, 2, 3};
    MemoryImageSource memory(u"name.tst", bytes, 3, false, true);
    notAFile = 0;
    EXPECT_EQ(std::u16string(memory.GetName(&notAFile)), u"name.tst");
    EXPECT_EQ(notAFile, 1);
    std::int32_t available = 0;
    EXPECT_EQ(EnsureSourceBytes(&memory, 3, &available, nullptr), 1);
    EXPECT_EQ(available, 3);
    EXPECT_EQ(EnsureSourceBytes(&memory, 4, nullptr, nullptr), 0);
}

TEST_F(ImageTest, OpensReadsPagesAndDecodesAllFrames) {
    Link("ID_TestWide.apl");
    Start();
    Image image(File("anim.tst", TstBytes(6, 4, 3)), 11);
    EXPECT_EQ(image.GetPageCount(), 3);
    EXPECT_TRUE(image.IsAnimated());
    EXPECT_FALSE(image.IsOpen());  // queries close again
    EXPECT_EQ(image.GetFormatId(), apl::FourCC("TST"));
    EXPECT_EQ(image.GetWidth(), 6);
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    EXPECT_FALSE(image.IsRawFile());
    ASSERT_EQ(image.LoadAllPageInfo(), 0);
    EXPECT_EQ(image.GetFrameDelay(2), 100);
    EXPECT_EQ(image.GetPageRecord(3), nullptr);
    EXPECT_EQ(image.SetCurrentPage(5), kImageErrNoPage);
    EXPECT_EQ(image.GetCurrentPage(), 0);

    DecodeOptions options;
    options.allPages = 1;
    ASSERT_EQ(image.Decode(options), 1);
    EXPECT_EQ(image.GetLastError(), 0);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        CDIBPtr dib = image.GetDecodedDIB(page);
        ASSERT_FALSE(dib.IsEmpty());
        EXPECT_EQ(dib->GetWidth(), 6);
        EXPECT_EQ(dib->GetPixelFormat(), kDIB_BGR24);
        // Memory row 0 is the bottom image row (y = 3).
        const std::uint8_t* bottom = dib->GetScanLine(0);
        EXPECT_EQ(bottom[3 * 5 + 0], 5);
        EXPECT_EQ(bottom[3 * 5 + 1], 3);
        EXPECT_EQ(bottom[3 * 5 + 2], 40 * page);
        EXPECT_TRUE(image.IsFullSizeDecoded(page));
    }
    EXPECT_TRUE(image.IsPageReady());
    image.FreePageBitmaps(-2);  // nothing
    EXPECT_FALSE(image.GetDecodedDIB(0).IsEmpty());
    image.FreePageBitmaps(-1);
    EXPECT_TRUE(image.GetDecodedDIB(0).IsEmpty());
    EXPECT_FALSE(image.IsPageReady());
}

TEST_F(ImageTest, DecodeFitsTheBox) {
    Link("ID_TestWide.apl");
    Start();
    Image image(File("wide.tst", TstBytes(40, 20, 1)), 0);
    DecodeOptions options;
    options.targetWidth = 10;
    options.targetHeight = 10;
    ASSERT_EQ(image.Decode(options), 1);
    CDIBPtr dib = image.GetDecodedDIB();
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib->GetWidth(), 10);
    EXPECT_EQ(dib->GetHeight(), 5);
    EXPECT_FALSE(image.IsFullSizeDecoded());
    EXPECT_EQ(image.GetOriginalWidth(), 40);
    // Blue is x: the first target pixel averages x = 0..3.
    EXPECT_EQ(dib->GetScanLine(0)[0], 2);
}

TEST_F(ImageTest, FailuresGiveTheirCodes) {
    Link("ID_TestWide.apl");
    Link("ID_TestFaulty.apl");
    Start();
    // No decoder accepts the bytes.
    Image junk(File("junk.tst", {'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(junk.Open(), kImageErrNoDecoder);
    junk.Close();
    EXPECT_EQ(junk.GetWidth(), 0);
    EXPECT_EQ(junk.GetFormatId(), 0u);
    EXPECT_FALSE(junk.IsReadable());
    // A file that is not there.
    Image missing(dir + "/missing.tst", 0);
    EXPECT_EQ(missing.Open(), kImageErrSource);
    missing.Close();
    // An image without a source.
    Image none;
    EXPECT_EQ(none.Open(), kImageErrState);
    // A decoder that faults while decoding: the call fails, the program goes on.
    setenv("TOLVEX_TEST_REACTION", "0", 1);
    Image crash(File("crash.flt", TstBytes(4, 4, 1, 3)), 0);
    DecodeOptions options;
    EXPECT_EQ(crash.Decode(options), 0);
    EXPECT_EQ(crash.GetLastError(), kIdFault);
    EXPECT_TRUE(crash.GetDecodedDIB().IsEmpty());
    EXPECT_TRUE(crash.IsPageReady());  // flagged decoded all the same, shows empty
    EXPECT_TRUE(PlugInQuarantineList().IsQuarantined(dir + "/crash.flt"));
    // Now quarantined: every decoder refuses it.
    Image again(dir + "/crash.flt", 0);
    EXPECT_EQ(again.Open(), kImageErrNoDecoder);
    again.Close();
}

TEST_F(ImageTest, DescribingTexts) {
    Link("ID_TestWide.apl");
    Start();
    const std::string path = File("Beach.tst", TstBytes(6, 4, 1));
    struct Case {
        const std::string* path;
        int width, height, bits, pages;
        bool parentheses, folder, format;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, 640, 480, 24, 3, true, false, false, "(3@640x480x24b )"},
        {&path, 640, 480, 8, 1, false, false, true, "beach.tst 640x480x256 test format"},
        {&path, 6, 4, 64, 1, true, true, false, sys::LowerCase(dir) + "/beach.tst (6x4x64b )"},
        // Without a size only the name part, as it stands.
        {&path, 0, 480, 24, 1, true, false, true, "Beach.tst "},
        {nullptr, 0, 0, 24, 1, true, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Image::FormatImageInfoText(c.path, apl::FourCC("TST"), c.width, c.height, c.bits, c.pages,
                                             c.parentheses, c.folder, c.format),
                  c.text);
    }
    EXPECT_EQ(Image::FormatIdToText(apl::FourCC("TST")), "TST");
    EXPECT_EQ(Image::FormatIdToText(apl::FourCC("PSF")), "");  // no decoder lists it

    Image image(path, 0);
    EXPECT_EQ(image.DescribePageColours(), "Unknown colours");  // no pages read yet
    ASSERT_EQ(image.LoadAllPageInfo(), 0);
    EXPECT_EQ(image.DescribePageColours(), "Millions of colours");
    Image missing(dir + "/missing.tst", 0);
    EXPECT_NE(missing.Open(), 0);
    missing.Close();
    EXPECT_FALSE(missing.GetErrorText().empty());
}

TEST_F(ImageTest, ThreadsDecodeThroughOneDecoderAtOnce) {
    Link("ID_TestWide.apl");
    Start();
    const std::string path = File("shared.tst", TstBytes(32, 16, 1));
    // The first use from several threads at once loads the library once.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                Image image(path, 0);
                DecodeOptions options;
                if (image.Decode(options) != 1 || image.GetDecodedDIB().IsEmpty() ||
                    image.GetDecodedDIB()->GetScanLine(0)[1] != 15)
                    ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(Decoder("ID_TestWide.apl")->IsLoaded());
}

TEST_F(ImageTest, MemoryImageIdentifiedByName) {
    Link("ID_TestWide.apl");
    Link("ID_TestNarrow.apl");
    Start();
    const auto bytes = TstBytes(3, 3, 1);
    auto* data = new std::uint8_t[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), data);
    Image image(u"clip.ntst", data, static_cast<std::int32_t>(bytes.size()), true, true);
    EXPECT_EQ(image.GetFormatId(), apl::FourCC("NTST"));  // from the name, not opened
    EXPECT_EQ(image.GetDecoder(), nullptr);
    ASSERT_EQ(image.Open(), 0);
    EXPECT_EQ(image.GetDecoder()->FileName(), "ID_TestNarrow.apl");
    EXPECT_EQ(image.GetSourceDesc()->flags & apl::kSourceNotAFile, apl::kSourceNotAFile);
    image.Close();
}

TEST_F(ImageTest, ResourceImagesComeFromTheModulesRawData) {
    const std::string module = dir + "/module";
    std::filesystem::create_directories(module + "/custom/RCDATA");
    WriteFile(module + "/custom/RCDATA/101.tst", TstBytes(4, 2, 1));
    WriteFile(module + "/custom/RCDATA/Splash.bin", TstBytes(2, 2, 1));

    ResourceImageSource byId(u"logo", module, 101);
    std::int32_t notAFile = 0;
    EXPECT_EQ(std::u16string(byId.GetName(&notAFile)), u"logo");
    EXPECT_EQ(notAFile, 1);
    ASSERT_EQ(byId.Open(), 1);
    EXPECT_EQ(byId.m_size, 10);
    EXPECT_EQ(byId.EnsureBytes(10), 1);
    EXPECT_EQ(byId.EnsureBytes(11), 0);
    const std::uint8_t* first = byId.m_data;
    byId.Close();
    EXPECT_EQ(byId.m_data, nullptr);
    EXPECT_EQ(byId.m_size, 0);
    ASSERT_EQ(byId.Open(), 1);
    EXPECT_EQ(byId.m_data, first);  // read once, kept like a module's resource

    ResourceImageSource byName(u"splash", module, "SPLASH");
    EXPECT_EQ(byName.Open(), 1);
    for (auto missing : {ResourceImageSource(u"x", module, 102), ResourceImageSource(u"x", dir + "/none", 101)})
        EXPECT_EQ(missing.Open(), 0);

    Link("ID_TestWide.apl");
    Start();
    Image image(u"logo.tst", std::filesystem::path(module), 101);
    DecodeOptions options;
    ASSERT_EQ(image.Decode(options), 1) << image.GetLastError();
    EXPECT_EQ(image.GetDecodedDIB()->GetWidth(), 4);
    EXPECT_EQ(image.GetSourceDesc()->flags & apl::kSourceNotAFile, apl::kSourceNotAFile);
    Image absent(u"logo.tst", std::filesystem::path(module), 555);
    EXPECT_EQ(absent.Decode(options), 0);
    EXPECT_EQ(absent.GetLastError(), -200);
}

TEST_F(ImageTest, ProgressiveDecodeDeliversRowsInSteps) {
    Link("ID_TestWide.apl");
    Start();
    Image image(File("prog.tst", TstBytes(5, 7, 2)), 0);
    ASSERT_EQ(image.LoadAllPageInfo(), 0);
    EXPECT_TRUE(image.SupportsProgressiveDecode());
    DecodeOptions options;
    ASSERT_EQ(image.StartDecode(options), 1);
    EXPECT_TRUE(image.IsDecoding());
    EXPECT_EQ(image.Decode(options), 0);  // not while a progressive decode runs
    EXPECT_TRUE(image.GetPageResultBitB());
    std::int32_t count = 0;
    sys::RECT rect{};
    ASSERT_EQ(image.DecodeStep(2, &count, &rect), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(image.GetDecodeProgress(), 2 * 10000 / 7);
    EXPECT_FALSE(image.IsDecodeComplete());
    while (!image.IsDecodeComplete()) ASSERT_EQ(image.DecodeStep(2, nullptr, nullptr), 1);
    EXPECT_EQ(image.EndDecode(1), 1);
    EXPECT_FALSE(image.IsDecoding());
    EXPECT_EQ(image.EndDecode(1), kImageErrState);
    CDIBPtr dib = image.GetDecodedDIB();
    ASSERT_FALSE(dib.IsEmpty());
    EXPECT_EQ(dib->GetScanLine(6)[1], 0);  // top image row
    EXPECT_EQ(dib->GetScanLine(0)[1], 6);
    EXPECT_TRUE(image.IsPageReady());

    // Stopped early: the rows so far stay, the page is not complete.
    ASSERT_EQ(image.SetCurrentPage(1), 0);
    ASSERT_EQ(image.StartDecode(options), 1);
    ASSERT_EQ(image.DecodeStep(2, nullptr, nullptr), 1);
    EXPECT_EQ(image.EndDecode(1), 1);
    EXPECT_FALSE(image.IsPageReady());
    EXPECT_EQ(image.GetDecodedDIB()->GetScanLine(6)[2], 40);

    // All frames of an animation one after the other.
    ASSERT_EQ(image.SetCurrentPage(0), 0);
    options.allPages = 1;
    ASSERT_EQ(image.StartDecode(options), 1);
    int steps = 0;
    while (image.DecodeStep(8, nullptr, nullptr) == 1 && !image.IsDecodeComplete() && ++steps < 100) {
    }
    image.EndDecode(1);
    EXPECT_EQ(image.GetCurrentPage(), 1);
    EXPECT_EQ(image.GetPageCount(), 2);
    EXPECT_FALSE(image.GetDecodedDIB(0).IsEmpty());
    EXPECT_FALSE(image.GetDecodedDIB(1).IsEmpty());
}

}  // namespace
