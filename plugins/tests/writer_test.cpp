// Saving images: every format and bit depth the standard encoder writes,
// round-tripped through the standard decoder; multi-page files; replacing an
// existing file in one step and leaving it untouched when a save fails;
// metadata and colour profiles written into the files.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <sys/resource.h>

#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/metadata_file.h"
#include "metadata/model/metadata_item.h"
#include "plugins/encode_params.h"
#include "plugins/ie_plug_in.h"
#include "plugins/plugin_manager.h"
#include "plugins/tests/writer_fixture.h"

using namespace writertest;

namespace {

class WriterTest : public WriterFixture {};

TEST_F(WriterTest, EveryFormatAndDepthRoundTrips) {
    for (const RoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(std::string(c.format) + " from " + SrcName(c.source));
        const CDIBPtr source = MakeSource(c.source, kW, kH);
        ASSERT_FALSE(source.IsEmpty());
        const std::string path = dir + "/out." + c.ext;
        const std::vector<std::uint8_t> params = Params(c);
        ASSERT_EQ(EncodeDIBToFile(source, apl::FourCC(c.format), params.empty() ? nullptr : params.data(), path,
                                  nullptr, nullptr),
                  0);
        const Pixels back = DecodeFile(path);
        ASSERT_EQ(back.width, kW);
        EXPECT_EQ(back.deep, c.keepsDeep);
        const Difference d = Compare(c.source, back, kW, kH, c.keepsAlpha);
        EXPECT_LE(d.mean, c.meanLimit);
        EXPECT_LE(d.max, c.maxLimit);
        EXPECT_TRUE(d.alphaKept);
        EXPECT_FALSE(HasTempFile(dir));
    }
}

TEST_F(WriterTest, PagesOfSeveralDepthsMakeOneTiff) {
    const std::string path = dir + "/pages.tif";
    const Src pages[] = {Src::Bgr24, Src::Grey16, Src::Rgba64};
    {
        CImageFileWriter writer;
        ASSERT_EQ(writer.Open(apl::FourCC("TIFF"), path), 0);
        for (int i = 0; i < 3; ++i) {
            const CDIBPtr dib = MakeSource(pages[i], kW + i, kH);
            apl::IEP_PageInfoW page{};
            page.bitmapInfo = dib->GetInfo();
            page.bits = dib->GetBits();
            ASSERT_EQ(writer.WritePageDIB(i, 1, &page, nullptr, nullptr, nullptr), 0) << writer.GetLastResult();
        }
        ASSERT_EQ(writer.Finish(nullptr, nullptr, false), 0) << writer.GetLastResult();
    }
    for (int i = 0; i < 3; ++i) {
        int count = 0;
        const Pixels back = DecodeFile(path, i, &count);
        EXPECT_EQ(count, 3);
        const Difference d = Compare(pages[i], back, kW + i, kH, pages[i] == Src::Rgba64);
        EXPECT_EQ(d.max, 0) << "page " << i;
        EXPECT_TRUE(d.alphaKept);
    }
}

TEST_F(WriterTest, RewritingOnePageKeepsTheOthersAndReplacesInOneStep) {
    const std::string path = dir + "/four.tif";
    {
        CImageFileWriter writer;
        ASSERT_EQ(writer.Open(apl::FourCC("TIFF"), path), 0);
        for (int i = 0; i < 4; ++i) {
            const CDIBPtr dib = MakeSource(Src::Bgr24, kW + i, kH);
            apl::IEP_PageInfoW page{};
            page.bitmapInfo = dib->GetInfo();
            page.bits = dib->GetBits();
            ASSERT_EQ(writer.WritePageDIB(i, 1, &page, nullptr, nullptr, nullptr), 0);
        }
        ASSERT_EQ(writer.Finish(nullptr, nullptr, false), 0);
    }
    ::chmod(path.c_str(), 0640);
    // Page 2 becomes a grey page; pages 1, 3 and 4 are copied from the old file.
    const std::vector<std::uint8_t> before = ReadAll(path);
    {
        CImageFileWriter writer;
        ASSERT_EQ(writer.Open(apl::FourCC("TIFF"), path), 0);
        const CDIBPtr dib = MakeSource(Src::Grey8, 10, 10);
        apl::IEP_PageInfoW page{};
        page.bitmapInfo = dib->GetInfo();
        page.bits = dib->GetBits();
        ASSERT_EQ(writer.WritePageDIB(1, 1, &page, nullptr, nullptr, nullptr), 0);
        // While writing, the new pages go into a temporary file beside the target.
        EXPECT_TRUE(HasTempFile(dir));
        EXPECT_EQ(ReadAll(path), before);
        ASSERT_EQ(writer.Finish(nullptr, nullptr, false), 0);
    }
    EXPECT_FALSE(HasTempFile(dir));
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permissions
    const int widths[] = {kW, 10, kW + 2, kW + 3};
    for (int i = 0; i < 4; ++i) {
        int count = 0;
        const Pixels back = DecodeFile(path, i, &count);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(back.width, widths[i]) << "page " << i;
    }
}

// A save that fails half-way, is cancelled or is refused leaves the old file
// byte for byte and no temporary file.
TEST_F(WriterTest, AFailedSaveLeavesTheOriginalUntouched) {
    const std::string path = dir + "/keep.png";
    ASSERT_EQ(EncodeDIBToFile(MakeSource(Src::Bgr24, kW, kH), apl::FourCC("PNG"), nullptr, path, nullptr, nullptr), 0);
    const std::vector<std::uint8_t> original = ReadAll(path);
    const CDIBPtr big = MakeSource(Src::Rgba64, 600, 400);
    apl::IEP_PageInfoW page{};
    page.bitmapInfo = big->GetInfo();
    page.bits = big->GetBits();

    struct Case {
        const char* name;
        std::function<std::int32_t()> save;
    };
    const Case cases[] = {
        {"write failure", [&] {
             // Files may not grow past 4 KiB: the encoder's write fails half-way.
             rlimit old{};
             getrlimit(RLIMIT_FSIZE, &old);
             rlimit small = old;
             small.rlim_cur = 4096;
             signal(SIGXFSZ, SIG_IGN);
             setrlimit(RLIMIT_FSIZE, &small);
             CImageFileWriter writer;
             std::int32_t r = writer.Open(apl::FourCC("PNG"), path);
             if (r == 0) r = writer.WritePageDIB(0, 1, &page, nullptr, nullptr, nullptr);
             if (r == 0) r = writer.Finish(nullptr, nullptr, false);
             setrlimit(RLIMIT_FSIZE, &old);
             signal(SIGXFSZ, SIG_DFL);
             return r;
         }},
        {"cancelled", [&] {
             CImageFileWriter writer;
             std::int32_t r = writer.Open(apl::FourCC("PNG"), path);
             const auto cancelHalfWay = [](void*, unsigned done, unsigned total) { return done * 2 < total ? 1 : 0; };
             if (r == 0) r = writer.WritePageDIB(0, 1, &page, nullptr, cancelHalfWay, nullptr);
             if (r == 0) r = writer.Finish(nullptr, nullptr, false);
             else writer.Finish(nullptr, nullptr, true);
             return r;
         }},
        {"replacement refused", [&] {
             struct Refuse : IReplaceApproval {
                 bool ApproveReplace(const std::string&, std::int32_t, std::int32_t, bool) override { return false; }
                 void FileReplaced(const std::string&, bool, const std::string*) override {}
             } refuse;
             CImageFileWriter writer;
             std::int32_t r = writer.Open(apl::FourCC("PNG"), path);
             if (r == 0) r = writer.WritePageDIB(0, 1, &page, nullptr, nullptr, nullptr);
             if (r == 0) r = writer.Finish(nullptr, nullptr, false, &refuse);
             return r;
         }},
        {"one call, parameters of another format", [&] {
             const std::vector<std::uint8_t> wrong(12, 0);
             return EncodeDIBToFile(big, apl::FourCC("PNG"), wrong.data(), path, nullptr, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.save(), 0);
        EXPECT_EQ(ReadAll(path), original);
        EXPECT_FALSE(HasTempFile(dir));
    }
}

TEST_F(WriterTest, WriterStatesAndRefusals) {
    const CDIBPtr dib = MakeSource(Src::Bgr24, 8, 8);
    apl::IEP_PageInfoW page{};
    page.bitmapInfo = dib->GetInfo();
    page.bits = dib->GetBits();
    const std::string jpeg = dir + "/one.jpg";
    {
        CImageFileWriter writer;
        EXPECT_EQ(writer.Open(apl::FourCC("XYZ"), jpeg), kWriterNoEncoder);
        EXPECT_EQ(writer.Finish(nullptr, nullptr, false), kWriterWrongState);
        ASSERT_EQ(writer.Open(apl::FourCC("JPG"), jpeg), 0);
        EXPECT_EQ(writer.Open(apl::FourCC("JPG"), jpeg), kWriterWrongState);
        EXPECT_EQ(writer.WritePageDIB(3, 1, &page, nullptr, nullptr, nullptr), kWriterWrongState);  // out of order
        ASSERT_EQ(writer.WritePageDIB(0, 1, &page, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(writer.EncodePage(&page, nullptr, nullptr, nullptr), kWriterOnePageOnly);  // JPEG holds one page
        // Aborting a new file throws it away.
        EXPECT_EQ(writer.Finish(nullptr, nullptr, true), kWriterNotWritten);
    }
    EXPECT_FALSE(std::filesystem::exists(jpeg));
    EXPECT_FALSE(HasTempFile(dir));
    // A format no encoder writes, and an encoder that refuses its settings.
    EXPECT_EQ(EncodeDIBToFile(dib, apl::FourCC("XYZ"), nullptr, jpeg, nullptr, nullptr), kWriterNoEncoder);
    const std::vector<std::uint8_t> wrong(12, 0);
    EXPECT_EQ(EncodeDIBToFile(dib, apl::FourCC("JPG"), wrong.data(), jpeg, nullptr, nullptr), apl::kIeErrBadParams);
    EXPECT_FALSE(std::filesystem::exists(jpeg));
}

TEST_F(WriterTest, EncodesIntoAMemoryBuffer) {
    const CDIBPtr dib = MakeSource(Src::Bgr24, kW, kH);
    std::uint32_t size = 0;
    EXPECT_EQ(EncodeDIBToBuffer(dib, apl::FourCC("PNG"), nullptr, nullptr, &size, nullptr, nullptr),
              apl::kIeErrBufferTooSmall);
    ASSERT_GT(size, 0u);
    std::vector<std::uint8_t> buffer(size);
    ASSERT_EQ(EncodeDIBToBuffer(dib, apl::FourCC("PNG"), nullptr, buffer.data(), &size, nullptr, nullptr), 0);
    buffer.resize(size);
    const std::string path = dir + "/memory.png";
    plugtest::WriteFile(path, buffer);
    EXPECT_EQ(Compare(Src::Bgr24, DecodeFile(path), kW, kH, false).max, 0);
}

TEST_F(WriterTest, EncoderLookupsAndTheSaveFilter) {
    CPlugInManager& m = PlugInManager();
    int index = -1;
    for (const char* ext : {"tiff", "TIF", "Tif"}) {
        IE_PlugIn* e = m.FindEncoderForExtension(ext, &index);
        ASSERT_NE(e, nullptr) << ext;
        EXPECT_EQ(e->GetFormat(index)->m_formatId, apl::FourCC("TIFF"));
    }
    std::string ext;
    ASSERT_TRUE(m.GetEncoderExtension(apl::FourCC("JPG"), &ext));
    EXPECT_EQ(ext, "jpg");
    std::u16string filter;
    const int selected = m.BuildSaveFilter(&filter, apl::FourCC("PNG"), 1);
    std::vector<std::u16string> texts;
    for (std::size_t at = 0; at < filter.size() && filter[at];) {
        const std::size_t end = filter.find(u'\0', at);
        texts.push_back(filter.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(texts.size(), 16u);  // eight formats, a description and a pattern each
    EXPECT_EQ(texts[0], u"AVIF - AV1 Image File");
    EXPECT_EQ(texts[1], u"*.avif");
    EXPECT_EQ(texts[2 * selected + 1], u"*.png");
    std::vector<const apl::IEP_FormatInfoS*> formats;
    GetEncoderFormats(&formats, 0);
    EXPECT_EQ(formats.size(), 8u);
    // Multi-page formats: TIFF and GIF.
    IE_PlugIn* e = m.FindEncoder(apl::FourCC("TIFF"), &index);
    EXPECT_TRUE(e->CanEncodePages(index));
    e = m.FindEncoder(apl::FourCC("PNG"), &index);
    EXPECT_FALSE(e->CanEncodePages(index));
    EXPECT_TRUE(e->IsMetadataKindSupported(apl::FourCC("PNG"), MDK_ICC));
    EXPECT_FALSE(e->IsMetadataKindSupported(apl::FourCC("BMP"), MDK_EXIF));
}

// ---- metadata into files -------------------------------------------------------------------------

TEST_F(WriterTest, MetadataAndProfileGoIntoTheFile) {
    struct Case {
        const char* format;
        const char* ext;
        bool iptc;
        bool exifAndXmp;  // the metadata model reads them back (exiftool does for every format)
    };
    const Case cases[] = {{"JPG", "jpg", true, true}, {"PNG", "png", true, true}, {"TIFF", "tif", true, true},
                          {"WEBP", "webp", false, true}, {"HEIF", "heic", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = dir + "/meta." + c.ext;
        ASSERT_EQ(SaveWithMetadata(path, apl::FourCC(c.format)), 0);
        MetadataListPtr back(ReadMetadataFromFile(path, false));
        auto exif = GetExifItemList(back.get());
        if (!c.exifAndXmp) {
            MetadataItemPtr icc(back->FindItem(MDK_ICC));
            EXPECT_TRUE(icc);
            continue;
        }
        ASSERT_TRUE(exif);
        ASSERT_NE(exif->FindItem(36867), nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(exif->FindItem(36867)->GetData())), "2021:06:15 10:20:30");
        if (c.iptc) {
            auto iptc = GetIptcTable(back.get());
            ASSERT_TRUE(iptc);
            ASSERT_NE(iptc->FindItem(2 | (25u << 16)), nullptr);
            EXPECT_EQ(iptc->FindItem(2 | (25u << 16))->GetValues(), (std::vector<std::string>{"harbour", "evening"}));
        }
        EXPECT_NE(XmpText(back.get()).find("Rating"), std::string::npos);
        MetadataItemPtr icc(back->FindItem(MDK_ICC));
        ASSERT_TRUE(icc);
        EXPECT_EQ(icc->GetDataLength(), NamedProfile("Tolvex Test Profile").size());
        // The pixels are the page's all the same.
        EXPECT_LE(Compare(Src::Bgr24, DecodeFile(path), kW, kH, false).mean, 4.0);
    }
}

}  // namespace

namespace {

TEST_F(WriterTest, ParameterBlocksAreRememberedPerUseAndFormat) {
    EXPECT_EQ(EncodeParamsValueName("SaveOptions", apl::FourCC("PNG")), "SaveOptions-00474e50");
    EXPECT_EQ(EncodeParamsValueName("SaveOptions", apl::FourCC("JPG")), "SaveOptions-0047504a");
    const std::string key = "Software\\QEL Systems\\Tests\\Save";
    EncodeParams defaults = GetDefaultEncodeParams(apl::FourCC("JPG"));
    ASSERT_EQ(defaults.size(), sizeof(apl::JpegEncodeParams));
    EXPECT_EQ(reinterpret_cast<const apl::JpegEncodeParams*>(defaults.data())->quality, 90);
    EncodeParams changed = defaults;
    reinterpret_cast<apl::JpegEncodeParams*>(changed.data())->quality = 55;
    ASSERT_EQ(SaveEncodeParams(key, "SaveOptions", apl::FourCC("JPG"), changed), 1);
    EXPECT_EQ(LoadEncodeParams(key, "SaveOptions", apl::FourCC("JPG")), changed);
    EXPECT_EQ(LoadEncodeParams(key, "Other", apl::FourCC("JPG")), defaults);  // another use: the defaults
    // A stored block whose length field disagrees with its size, or of
    // another encoder version's length, is ignored.
    sys::HKEY k = nullptr;
    ASSERT_EQ(sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, key.c_str(), 0, sys::KEY_ALL_ACCESS, &k), sys::ERROR_SUCCESS);
    EncodeParams lying = changed;
    lying[0] = 99;
    sys::RegSetValueEx(k, "SaveOptions-0047504a", 0, sys::REG_BINARY, lying.data(), static_cast<sys::DWORD>(lying.size()));
    EXPECT_EQ(LoadEncodeParams(key, "SaveOptions", apl::FourCC("JPG")), defaults);
    EncodeParams older(16, 0);
    older[0] = 16;
    sys::RegSetValueEx(k, "SaveOptions-0047504a", 0, sys::REG_BINARY, older.data(), 16);
    EXPECT_EQ(LoadEncodeParams(key, "SaveOptions", apl::FourCC("JPG")), defaults);
    sys::RegCloseKey(k);
    // BMP has no settings.
    EXPECT_TRUE(GetDefaultEncodeParams(apl::FourCC("BMP")).empty());
    EXPECT_EQ(SaveEncodeParams(key, "", apl::FourCC("JPG"), changed), 0);
}

TEST_F(WriterTest, MetadataIsWrittenIntoExistingFiles) {
    const std::string jpeg = dir + "/existing.jpg";
    ASSERT_EQ(EncodeDIBToFile(MakeSource(Src::Bgr24, kW, kH), apl::FourCC("JPG"), nullptr, jpeg, nullptr, nullptr), 0);
    MetadataListPtr items(MakeSaveMetadata());
    items->RemoveItems(MDK_ICC);
    EXPECT_EQ(QueryExifSupport(jpeg), 1);
    EXPECT_EQ(QueryIptcSupport(jpeg), 1);
    EXPECT_EQ(QueryAudioSupport(jpeg), 0);
    ASSERT_EQ(WriteMetadataToFile(jpeg, 0, items.get(), nullptr, nullptr), 0);
    MetadataListPtr back(ReadMetadataFromFile(jpeg, false));
    auto exif = GetExifItemList(back.get());
    ASSERT_TRUE(exif && exif->FindItem(36867));
    EXPECT_EQ(GetIptcTable(back.get())->FindItem(2 | (25u << 16))->GetValues().size(), 2u);

    const std::vector<std::uint8_t> before = ReadAll(jpeg);
    struct Case {
        const char* name;
        std::function<std::int32_t()> write;
        std::int32_t code;
    };
    const std::string bmp = dir + "/existing.bmp";
    ASSERT_EQ(EncodeDIBToFile(MakeSource(Src::Bgr24, 4, 4), apl::FourCC("BMP"), nullptr, bmp, nullptr, nullptr), 0);
    const Case cases[] = {
        {"an audio annotation into a JPEG", [&] { return WriteAudioToFile(jpeg, 0, "", nullptr, nullptr); },
         kMetaKindNotSupported},
        {"EXIF into a bitmap file", [&] { return WriteMetadataToFile(bmp, 0, items.get(), nullptr, nullptr); },
         kMetaKindNotSupported},
        {"a file that is not there", [&] { return WriteMetadataToFile(dir + "/gone.jpg", 0, items.get(), nullptr, nullptr); },
         kMetaMissingArgument},
        {"no extension", [&] { return WriteMetadataToFile(dir + "/noext", 0, items.get(), nullptr, nullptr); },
         kMetaMissingArgument},
        {"a read-only file", [&] {
             ::chmod(jpeg.c_str(), 0444);
             const std::int32_t r = WriteMetadataToFile(jpeg, 0, items.get(), nullptr, nullptr);
             ::chmod(jpeg.c_str(), 0644);
             return r;
         },
         ::geteuid() == 0 ? 0 : kMetaNotWritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(), c.code);
        if (c.code != 0) {
            EXPECT_EQ(ReadAll(jpeg), before);
        }
    }
    MetadataListPtr current(new CMetadataList);
    EXPECT_EQ(WriteMetadataListToFile(dir + "/gone.jpg", 0, items.get(), nullptr, nullptr, current.get()), kMetaNoFile);
    EXPECT_EQ(WriteMetadataListToFile(dir + "/noext", 0, items.get(), nullptr, nullptr, current.get()), kMetaNoEncoder);
}

TEST_F(WriterTest, MetadataForANewFileFollowsWhatItsFormatWrites) {
    MetadataListPtr list(MakeSaveMetadata());
    // PNG writes EXIF, IPTC and XMP natively: the items stay, the profile too.
    MetadataListPtr png(SyncMetadataForSaveToList(false, list.get(), nullptr, nullptr, nullptr, dir + "/x.png", false, true));
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->HasKind(MDK_EXIF));
    EXPECT_TRUE(png->HasKind(MDK_IPTC));
    EXPECT_TRUE(png->HasKind(MDK_ICC));
    // WebP writes no IPTC: its keywords travel in the XMP packet.
    MetadataListPtr webp(SyncMetadataForSaveToList(false, list.get(), nullptr, nullptr, nullptr, dir + "/x.webp", false, true));
    ASSERT_TRUE(webp);
    EXPECT_FALSE(webp->HasKind(MDK_IPTC));
    EXPECT_NE(XmpText(webp.get()).find("harbour"), std::string::npos);
    EXPECT_EQ(SyncMetadataForSaveToList(false, nullptr, nullptr, nullptr, nullptr, dir + "/x.png", false, true), nullptr);
}

}  // namespace
