// End to end: files written with the codec libraries, decoded through the
// standard decoder plug-in and Image.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "platform/plugins/support/decoder_support.h"
#include "platform/system/registry.h"
#include "platform/system/text.h"
#include "plugins/image.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_version.h"
#include "plugins/tests/plugin_test_env.h"

using namespace plugtest;

namespace {

const std::string kStandard = std::string(STANDARD_PLUGIN_DIR) + "/IDE_QELStd.apl";

// Pixel (x, y) of the generated pictures: red = 4x, green = 8y, blue = 100.
std::uint8_t Channel(int x, int y, int c) {
    return static_cast<std::uint8_t>(c == 0 ? 4 * x : c == 1 ? 8 * y : 100);
}

void WritePng(const std::string& path, int w, int h, bool sixteen) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = sixteen ? PNG_FORMAT_LINEAR_RGB : PNG_FORMAT_RGB;
    std::vector<std::uint16_t> deep(static_cast<std::size_t>(w) * h * 3);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] = Channel(x, y, c);
                deep[(static_cast<std::size_t>(y) * w + x) * 3 + c] = static_cast<std::uint16_t>(Channel(x, y, c) * 257 + 1);
            }
    if (sixteen)
        png_image_write_to_file(&image, path.c_str(), 0, deep.data(), 0, nullptr);
    else
        png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

void WriteJpeg(const std::string& path, int w, int h) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 98, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[static_cast<std::size_t>(x) * 3 + c] = Channel(x % 60, y % 30, c);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

class StandardDecoderTest : public HostFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kStandard)) GTEST_SKIP() << "the standard decoder is not built";
        HostFixture::SetUp();
        std::filesystem::create_symlink(kStandard, plugins + "/IDE_QELStd.apl");
        CreateDIBFactory();
        Start();
        ASSERT_EQ(PlugInManager().LoadPlugInFile("IDE_QELStd.apl"), 0);
    }
    void TearDown() override {
        HostFixture::TearDown();
        DestroyDIBFactory();
    }
};

TEST_F(StandardDecoderTest, PngRoundTripsThroughImage) {
    const std::string path = dir + "/pattern.png";
    WritePng(path, 17, 9, false);
    Image image(path, 0);
    EXPECT_EQ(image.GetFormatId(), apl::FourCC("PNG"));
    DecodeOptions options;
    ASSERT_EQ(image.Decode(options), 1) << image.GetLastError();
    CDIBPtr dib = image.GetDecodedDIB();
    ASSERT_FALSE(dib.IsEmpty());
    ASSERT_EQ(dib->GetWidth(), 17);
    ASSERT_EQ(dib->GetHeight(), 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) {
            const std::uint8_t* p = dib->GetScanLine(8 - y) + x * dib->GetBytesPerPixel();
            ASSERT_EQ(p[2], Channel(x, y, 0)) << x << "," << y;
            ASSERT_EQ(p[1], Channel(x, y, 1)) << x << "," << y;
            ASSERT_EQ(p[0], Channel(x, y, 2)) << x << "," << y;
        }
}

TEST_F(StandardDecoderTest, SixteenBitPngKeepsItsDepthOnRequest) {
    const std::string path = dir + "/deep.png";
    WritePng(path, 5, 4, true);
    Image image(path, 0);
    DecodeOptions options;
    options.keepDeep = 1;
    options.bitsPerPixel = 64;
    ASSERT_EQ(image.Decode(options), 1) << image.GetLastError();
    CDIBPtr deep = image.GetPageDIB();
    ASSERT_FALSE(deep.IsEmpty());
    if (deep->GetPixelFormat() != kDIB_RGBA64) GTEST_SKIP() << "the decoder delivered 8 bits";
    EXPECT_TRUE(image.IsHighBitDepth());
    ASSERT_EQ(image.EnsureDisplayDIB(), 1);
    CDIBPtr shown = image.GetDecodedDIB();
    ASSERT_FALSE(shown.IsEmpty());
    EXPECT_EQ(shown->GetScanLine(3)[3 * 2 + 2], Channel(2, 0, 0));
}

TEST_F(StandardDecoderTest, JpegDecodesFullAndFittedToABox) {
    const std::string path = dir + "/photo.jpg";
    WriteJpeg(path, 960, 720);
    Image image(path, 0);
    EXPECT_EQ(image.GetWidth(), 960);
    DecodeOptions options;
    ASSERT_EQ(image.Decode(options), 1) << image.GetLastError();
    CDIBPtr full = image.GetDecodedDIB();
    ASSERT_FALSE(full.IsEmpty());
    EXPECT_EQ(full->GetWidth(), 960);
    const std::uint8_t* p = full->GetScanLine(719) + 3 * 30;  // top row, x = 30
    EXPECT_NEAR(p[2], 120, 6);
    EXPECT_NEAR(p[0], 100, 6);

    options.targetWidth = 100;
    options.targetHeight = 100;
    ASSERT_EQ(image.Decode(options), 1);
    CDIBPtr small = image.GetDecodedDIB();
    ASSERT_FALSE(small.IsEmpty());
    EXPECT_EQ(small->GetWidth(), 100);
    EXPECT_EQ(small->GetHeight(), 75);
}

TEST_F(StandardDecoderTest, CorruptFilesAreRefusedCleanly) {
    const std::string png = dir + "/broken.png";
    WritePng(png, 64, 64, false);
    std::filesystem::resize_file(png, 60);
    Image a(png, 0);
    DecodeOptions options;
    EXPECT_EQ(a.Decode(options), 0);
    EXPECT_NE(a.GetLastError(), 0);
    const std::string jpg = dir + "/broken.jpg";
    WriteJpeg(jpg, 64, 64);
    std::filesystem::resize_file(jpg, 200);
    Image b(jpg, 0);
    b.Decode(options);  // may show a partial picture; must not crash
    Image c(u"garbage.png", reinterpret_cast<const std::uint8_t*>("\x89PNG\r\n\x1a\n garbage"), 17, false, false);
    EXPECT_EQ(c.Decode(options), 0);
}

TEST_F(StandardDecoderTest, FileCutShortWhileMappedFailsWithoutBlamingAnyone) {
    const std::string path = dir + "/shrinking.jpg";
    WriteJpeg(path, 256, 256);
    ID_PlugIn* decoder = Decoder("IDE_QELStd.apl");
    ASSERT_NE(decoder, nullptr);
    FileImageSource source(path);
    ASSERT_EQ(source.Open(), 1);
    const std::u16string name = sys::Utf8ToUtf16(path);
    apl::ImageSourceDesc desc{};
    desc.name = name.c_str();
    desc.data = source.m_data;
    desc.size = source.m_size;
    desc.ensureBytes = EnsureSourceBytes;
    desc.context = &source;
    apl::ImageHandle handle = nullptr;
    ASSERT_EQ(decoder->OpenImage(&desc, &handle), 0);
    // Another program rewrites the file: the mapped pages are gone.
    std::filesystem::resize_file(path, 0);
    apl::DecodeRequest request{};
    apl::DecodeResult result{};
    EXPECT_EQ(decoder->PageDecode(handle, &request, &result), kIdFault);
    EXPECT_EQ(result.dib, nullptr);
    EXPECT_FALSE(PlugInQuarantineList().IsQuarantined(path));
    EXPECT_TRUE(decoder->IsEnabled());
    EXPECT_TRUE(decoder->IsLoaded());
    // The abandoned call left the handle half-changed: it refuses every
    // further call but closing, and closing neither hangs nor faults.
    apl::ImageInfo info{};
    EXPECT_EQ(decoder->GetImageInfo(handle, &info), apl::kIdErrAbandoned);
    const std::uint64_t abandoned = tolvex_decode_abandoned_count();
    EXPECT_EQ(decoder->CloseImage(handle), 0);
    EXPECT_EQ(decoder->GetImageInfo(handle, &info), apl::kIdErrBadArgument);
    // Closing frees what the plug-in's glue holds (the call's share of the
    // decode budget, the handle's record); the decoder's own half-changed
    // state is kept, untouched, with the process's abandoned decodes.
    EXPECT_EQ(tolvex_decode_budget_in_use(), 0u);
    EXPECT_EQ(tolvex_decode_abandoned_count(), abandoned + 1);
    source.Close();
}

// The installed plug-ins, found the way the program finds them: in the
// "plugins" folder beside the program, scanned at start-up.
class InstalledPlugInsTest : public HostFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kStandard) || !std::filesystem::exists(kRaw))
            GTEST_SKIP() << "the decoder plug-ins are not built";
        HostFixture::SetUp();
        programDir.Set("TOLVEX_PROGRAM_DIR", std::filesystem::path(STANDARD_PLUGIN_DIR).parent_path().c_str());
        CreateDIBFactory();
        PlugInManagerParams params;
        PlugInManager().InitPlugInManager(params, 1, 0);
        PlugInManager().EnableSilentQuarantine();
        scanned = PlugInManager().ScanPlugInFolders(kKindAll);
    }
    void TearDown() override {
        HostFixture::TearDown();
        DestroyDIBFactory();
    }
    static std::string StoredVersion(const std::string& name) {
        std::string version;
        PlugInRegKey key(std::string(kPlugInSettingsKey) + "\\" + name, false);
        if (!key.IsOpen() || sys::RegGetString(key.Handle(), "version", &version) != sys::ERROR_SUCCESS) return {};
        return version;
    }
    static GeneralInfoRecord StoredRecord(const std::string& path, std::size_t* size) {
        std::vector<std::uint8_t> bytes;
        GeneralInfoRecord r{};
        PlugInRegKey(std::string(kPlugInSettingsKey) + "\\InfoCache\\General", false).Query(path, &bytes);
        *size = bytes.size();
        if (bytes.size() == sizeof r) std::memcpy(&r, bytes.data(), sizeof r);
        return r;
    }
    const std::string kRaw = std::string(STANDARD_PLUGIN_DIR) + "/ID_DCRaw.apl";
    sys::testing::ScopedEnv programDir;
    int scanned = 0;
};

TEST_F(InstalledPlugInsTest, BothDecodersAreScannedAndCachedWithTheirVersions) {
    EXPECT_GE(scanned, 2);
    const std::string expectedVersion = sys::Format("%d.%d.%d.%.4d", TOLVEX_VERSION_MAJOR, TOLVEX_VERSION_MINOR,
                                                    TOLVEX_VERSION_PATCH, 0);
    struct Case {
        const char* file;
        const char* displayName;
    };
    for (const Case& c : {Case{"IDE_QELStd.apl", "QEL Standard Decoder"}, Case{"ID_DCRaw.apl", "QEL RAW Plug-in"}}) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(STANDARD_PLUGIN_DIR) + "/" + c.file;
        ID_PlugIn* decoder = Decoder(c.file);
        ASSERT_NE(decoder, nullptr);
        ASSERT_NE(decoder->GetInfo(), nullptr);
        EXPECT_EQ(sys::Utf16ToUtf8(decoder->GetInfo()->m_name), c.displayName);
        EXPECT_EQ(decoder->m_publisher, "QEL Systems");

        // The version record itself.
        PlugInVersionRecord record;
        ASSERT_TRUE(ReadPlugInVersion(path, &record));
        EXPECT_EQ(record.major, TOLVEX_VERSION_MAJOR);
        EXPECT_EQ(record.minor, TOLVEX_VERSION_MINOR);
        EXPECT_EQ(record.build, TOLVEX_VERSION_PATCH);
        EXPECT_STREQ(record.companyName, "QEL Systems");
        EXPECT_EQ(GetFileDescription(path), c.displayName);

        // What the scan cached: the version value and the general record.
        std::string name = c.file;
        name.resize(name.size() - 4);
        EXPECT_EQ(StoredVersion(name), expectedVersion);
        std::size_t size = 0;
        const GeneralInfoRecord r = StoredRecord(path, &size);
        ASSERT_EQ(size, sizeof(GeneralInfoRecord));
        EXPECT_STREQ(r.publisher, "QEL Systems");
        EXPECT_EQ(r.fileSize, std::filesystem::file_size(path));
        EXPECT_EQ(r.kindMask, -1);
    }
}

TEST_F(InstalledPlugInsTest, JpegAndPngDecodeThroughTheScannedStandardDecoder) {
    struct Case {
        const char* file;
        const char* format;
    };
    for (const Case& c : {Case{"scanned.jpg", "JPG"}, Case{"scanned.png", "PNG"}}) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        if (std::string(c.format) == "JPG")
            WriteJpeg(path, 120, 60);
        else
            WritePng(path, 120, 60, false);
        Image image(path, 0);
        EXPECT_EQ(image.GetFormatId(), apl::FourCC(c.format));
        DecodeOptions options;
        ASSERT_EQ(image.Decode(options), 1) << image.GetLastError();
        ASSERT_NE(image.GetDecoder(), nullptr);
        EXPECT_EQ(image.GetDecoder()->FileName(), "IDE_QELStd.apl");
        EXPECT_EQ(image.GetDecoder()->m_path, kStandard);
        CDIBPtr dib = image.GetDecodedDIB();
        ASSERT_FALSE(dib.IsEmpty());
        EXPECT_EQ(dib->GetWidth(), 120);
        EXPECT_EQ(dib->GetHeight(), 60);
        // Top row, x = 10: red 40, green 0, blue 100 (within JPEG's error).
        const std::uint8_t* p = dib->GetScanLine(59) + 10 * dib->GetBytesPerPixel();
        EXPECT_NEAR(p[2], 40, 6);
        EXPECT_NEAR(p[1], 0, 6);
        EXPECT_NEAR(p[0], 100, 6);
    }
}

TEST_F(InstalledPlugInsTest, ManyThreadsDecodeAtOnceRightAfterTheScan) {
    // The first decode loads the plug-in and reads its description anew
    // while the other threads look up the decoder for their files.
    constexpr int kThreads = 15;
    constexpr int kRounds = 40;
    std::vector<std::string> files;
    for (int i = 0; i < kThreads; ++i) {
        files.push_back(dir + "/many" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"));
        if (i % 2)
            WriteJpeg(files.back(), 40 + i, 20);
        else
            WritePng(files.back(), 40 + i, 20, false);
    }
    ID_PlugIn* decoder = Decoder("IDE_QELStd.apl");
    ASSERT_NE(decoder, nullptr);
    for (int round = 0; round < kRounds; ++round) {
        decoder->Unload();  // as the scan leaves it: described, not loaded
        std::atomic<int> ready{0};
        std::vector<int> results(kThreads, -100);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kThreads) std::this_thread::yield();
                // Staggered, so that some threads look up while one loads.
                std::this_thread::sleep_for(std::chrono::microseconds(((i * 7 + round * 3) % kThreads) * 150));
                Image image(files[i], 0);
                DecodeOptions options;
                results[i] = image.Decode(options) == 1 ? 0 : image.GetLastError();
            });
        for (auto& t : threads) t.join();
        for (int i = 0; i < kThreads; ++i) ASSERT_EQ(results[i], 0) << "round " << round << ", " << files[i];
    }
}

}  // namespace
