// Reading and writing files and sidecars through exiv2, and the list
// operations built on them.
#include "metadata/model/metadata_file.h"
#include "metadata/model/tests/fixtures.h"
#include "metadata/model/xmp_mapping.h"
#include "metadata/model/xmp_sync.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string OwnPacket(const QelMetadata& own) {
    std::string packet;
    EXPECT_TRUE(WriteQelXmpProperties(own, &packet));
    return packet;
}

std::string OwnValue(const CMetadataList* list, std::uint32_t key) {
    auto own = GetQelTable(list);
    if (!own || !own->FindItem(key) || own->FindItem(key)->GetValues().empty()) return {};
    return own->FindItem(key)->GetValues()[0];
}

Exiv2::IptcData SampleIptc() {
    Exiv2::IptcData iptc;
    iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";
    iptc["Iptc.Application2.Caption"] = "Zürich bei Nacht";
    Exiv2::Value::AutoPtr kw = Exiv2::Value::create(Exiv2::string);
    kw->read("night");
    iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), kw.get());
    kw->read("city");
    iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), kw.get());
    return iptc;
}

TEST(FileRead, JpegGivesEveryKindWithItsValues) {
    mdtest::TempDir dir;
    QelMetadata own;
    own.Set(QelMetadataItem(QMK_RATING, "3"));
    own.Set(QelMetadataItem(QMK_CAPTION, "own caption"));
    mdtest::MakeJpeg(dir / "a.jpg", mdtest::CameraExif(), SampleIptc(), OwnPacket(own));

    MetadataListPtr list(ReadMetadataFromFile(dir / "a.jpg"));
    EXPECT_TRUE(list->HasKind(MDK_EXIF));
    EXPECT_TRUE(list->HasKind(MDK_IPTC));
    EXPECT_TRUE(list->HasKind(MDK_XMP));
    EXPECT_TRUE(list->HasKind(MDK_QEL));
    auto exif = GetExifItemList(list.get());
    ASSERT_NE(exif, nullptr);
    EXPECT_EQ(exif->GetMake(), "Canon");
    EXPECT_EQ(exif->FindItem(0x829A)->GetDisplayText(), "1/250 s");
    EXPECT_EQ(exif->FindItem(0xB001)->GetString(), "S");
    EXPECT_EQ(exif->FindItem(0xB002)->GetCount(), 3u);
    EXPECT_EQ(exif->FindItem(0xC001)->GetString(), "R98");
    EXPECT_EQ(exif->FindItem(0xA001)->GetSmallNumberText(), "1");
    auto iptc = GetIptcTable(list.get());
    ASSERT_NE(iptc, nullptr);
    EXPECT_EQ(iptc->FindItem(IptcKey(2, 120))->GetText(), "Zürich bei Nacht");
    EXPECT_EQ(iptc->FindItem(IptcKey(2, 25))->GetValues(), (std::vector<std::string>{"night", "city"}));
    EXPECT_EQ(OwnValue(list.get(), QMK_RATING), "3");
    EXPECT_EQ(OwnValue(list.get(), QMK_CAPTION), "own caption");
}

TEST(FileRead, SidecarOwnPropertiesReplaceEmbeddedOnes) {
    mdtest::TempDir dir;
    QelMetadata embedded;
    embedded.Set(QelMetadataItem(QMK_RATING, "2"));
    embedded.Set(QelMetadataItem(QMK_NOTES, "embedded notes"));
    mdtest::MakeJpeg(dir / "b.jpg", {}, {}, OwnPacket(embedded));
    QelMetadata side;
    side.Set(QelMetadataItem(QMK_RATING, "5"));
    side.Set(QelMetadataItem(QMK_LABEL, "Green"));
    mdtest::WriteFile(dir / "b.jpg.xmp", OwnPacket(side));

    MetadataListPtr list(ReadMetadataFromFile(dir / "b.jpg"));
    EXPECT_EQ(OwnValue(list.get(), QMK_RATING), "5");
    EXPECT_EQ(OwnValue(list.get(), QMK_LABEL), "Green");
    EXPECT_EQ(OwnValue(list.get(), QMK_NOTES), "embedded notes");
    MetadataListPtr without(ReadMetadataFromFile(dir / "b.jpg", false));
    EXPECT_EQ(OwnValue(without.get(), QMK_RATING), "2");
    // A broken sidecar leaves the embedded properties alone.
    mdtest::WriteFile(dir / "b.jpg.xmp", "<x:xmpmeta");
    sys::ScopedDebugCapture capture;
    MetadataListPtr broken(ReadMetadataFromFile(dir / "b.jpg"));
    EXPECT_EQ(OwnValue(broken.get(), QMK_RATING), "2");
}

TEST(FileRead, BadInputGivesAnEmptyOrPartialListAndAReason) {
    mdtest::TempDir dir;
    mdtest::MakeJpeg(dir / "good.jpg", mdtest::CameraExif());
    std::string good = mdtest::ReadFile(dir / "good.jpg");
    auto app1 = good.find("Exif");
    ASSERT_NE(app1, std::string::npos);
    std::size_t tiff = app1 + 6;

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string loop = good;  // IFD0's next-IFD pointer aimed back at IFD0
    {
        std::uint32_t ifd0;
        std::memcpy(&ifd0, loop.data() + tiff + 4, 4);
        std::uint16_t n;
        std::memcpy(&n, loop.data() + tiff + ifd0, 2);
        std::memcpy(&loop[tiff + ifd0 + 2 + n * 12], &ifd0, 4);
    }
    std::string huge = good;  // first entry's count made enormous
    {
        std::uint32_t ifd0;
        std::memcpy(&ifd0, huge.data() + tiff + 4, 4);
        std::uint32_t count = 0x3FFFFFFF;
        std::memcpy(&huge[tiff + ifd0 + 2 + 4], &count, 4);
    }
    const Case cases[] = {
        {"truncated", good.substr(0, app1 + 40)},
        {"random", std::string(300, '\x5A')},
        {"jpeg marker only", std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6)},
        {"recursive ifd", loop},
        {"huge count", huge},
        {"empty", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sys::ScopedDebugCapture capture;
        mdtest::WriteFile(dir / "bad.jpg", c.bytes);
        MetadataListPtr list(ReadMetadataFromFile(dir / "bad.jpg"));
        ASSERT_NE(list, nullptr);
        MetadataListPtr mem(ReadMetadataFromMemory(c.bytes.data(), c.bytes.size()));
        ASSERT_NE(mem, nullptr);
        if (std::string(c.name) == "recursive ifd") {
            auto exif = GetExifItemList(list.get());
            ASSERT_NE(exif, nullptr);  // the entries before the loop are kept
            EXPECT_EQ(exif->GetMake(), "Canon");
        }
        if (list->GetCount() == 0 && !c.bytes.empty()) {
            EXPECT_FALSE(capture.Text().empty());
        }
    }
    sys::ScopedDebugCapture capture;
    MetadataListPtr missing(ReadMetadataFromFile(dir / "absent.jpg"));
    EXPECT_EQ(missing->GetCount(), 0);
    EXPECT_TRUE(capture.Contains("no such file"));
}

TEST(FileWrite, RewriteReplacesTheFileAndKeepsEverythingElse) {
    mdtest::TempDir dir;
    QelMetadata own;
    own.Set(QelMetadataItem(QMK_RATING, "1"));
    mdtest::MakeJpeg(dir / "c.jpg", mdtest::CameraExif(), SampleIptc(), OwnPacket(own));
    ::chmod((dir / "c.jpg").c_str(), 0640);

    MetadataListPtr list(ReadMetadataFromFile(dir / "c.jpg"));
    ExifMetadata exifOverride;
    auto* orientation = new ExifMetadataItem(274, TIFF_SHORT);
    orientation->SetShort(1);
    exifOverride.Add(orientation);
    exifOverride.Add(new ExifMetadataItem(45058, TIFF_RATIONAL));  // no values: remove
    IptcMetadata iptcOverride;
    iptcOverride.GetOrAdd(IptcKey(2, 120))->SetText("Neue Überschrift");
    iptcOverride.Add(new IptcMetadataItem(IptcKey(2, 25)));  // no values: remove
    QelMetadata ownOverride;
    ownOverride.Set(QelMetadataItem(QMK_RATING, "4"));
    MetadataListPtr merged(MergeMetadataForRewrite(list.get(), &exifOverride, &iptcOverride, &ownOverride));
    EXPECT_EQ(OwnValue(merged.get(), QMK_GPS_LATITUDE_EXIST), "0");

    WriteTarget target;
    ASSERT_TRUE(WriteMetadataListToFile(dir / "c.jpg", merged.get(), &target));
    EXPECT_EQ(target, WriteTarget::File);
    EXPECT_FALSE(fs::exists(dir / "c.jpg.xmp"));
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir.path())) (void)e, ++entries;
    EXPECT_EQ(entries, 1);  // no temporary left behind
    struct stat st {};
    ASSERT_EQ(::stat((dir / "c.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    MetadataListPtr back(ReadMetadataFromFile(dir / "c.jpg"));
    auto exif = GetExifItemList(back.get());
    ASSERT_NE(exif, nullptr);
    long long v;
    ASSERT_TRUE(exif->FindItem(274)->GetInt(&v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(exif->FindItem(45058), nullptr);
    EXPECT_NE(exif->FindItem(45060), nullptr);
    EXPECT_EQ(exif->GetModel(), "Canon EOS 5D Mark III");
    auto iptc = GetIptcTable(back.get());
    EXPECT_EQ(iptc->FindItem(IptcKey(2, 120))->GetText(), "Neue Überschrift");
    EXPECT_EQ(iptc->FindItem(IptcKey(2, 25)), nullptr);
    EXPECT_EQ(OwnValue(back.get(), QMK_RATING), "4");
    EXPECT_EQ(OwnValue(back.get(), QMK_GPS_LATITUDE_EXIST), "0");
}

TEST(FileWrite, StrippedKindsLeaveTheFile) {
    mdtest::TempDir dir;
    QelMetadata own;
    own.Set(QelMetadataItem(QMK_RATING, "2"));
    mdtest::MakeJpeg(dir / "s.jpg", mdtest::CameraExif(), SampleIptc(), OwnPacket(own));
    MetadataListPtr list(ReadMetadataFromFile(dir / "s.jpg"));
    MetadataListPtr stripped(StripMetadataKinds(list.get(), kStripExif | kStripXmp));
    ASSERT_TRUE(WriteMetadataListToFile(dir / "s.jpg", stripped.get()));
    MetadataListPtr back(ReadMetadataFromFile(dir / "s.jpg"));
    EXPECT_FALSE(back->HasKind(MDK_EXIF));
    EXPECT_FALSE(back->HasKind(MDK_XMP));
    EXPECT_FALSE(back->HasKind(MDK_QEL));
    ASSERT_TRUE(back->HasKind(MDK_IPTC));
    EXPECT_EQ(GetIptcTable(back.get())->FindItem(IptcKey(2, 120))->GetText(), "Zürich bei Nacht");
}

TEST(FileWrite, FailureLeavesTheFileAsItWas) {
    mdtest::TempDir dir;
    mdtest::MakeJpeg(dir / "ro.jpg", mdtest::CameraExif());
    std::string before = mdtest::ReadFile(dir / "ro.jpg");
    ::chmod((dir / "ro.jpg").c_str(), 0444);
    MetadataListPtr list(ReadMetadataFromFile(dir / "ro.jpg"));
    MetadataListPtr stripped(StripMetadataKinds(list.get(), kStripExif));
    sys::ScopedDebugCapture capture;
    if (::access((dir / "ro.jpg").c_str(), W_OK) != 0) {  // (root can write anyway)
        EXPECT_FALSE(WriteMetadataListToFile(dir / "ro.jpg", stripped.get()));
        EXPECT_TRUE(capture.Contains("read-only"));
    }
    EXPECT_EQ(mdtest::ReadFile(dir / "ro.jpg"), before);
    EXPECT_FALSE(WriteMetadataListToFile(dir / "absent.jpg", stripped.get()));
}

TEST(Sidecar, UnwritableFormatsGetAMergedSidecarDeletedWhenEmpty) {
    mdtest::TempDir dir;
    struct Case {
        const char* name;
        bool raw;
    };
    for (Case c : {Case{"pic.bmp", false}, Case{"shot.nef", true}}) {
        SCOPED_TRACE(c.name);
        fs::path file = dir / c.name;
        if (c.raw) mdtest::MakeJpeg(file, mdtest::CameraExif());  // a file exiv2 could write, but raw by name
        else mdtest::MakeBmp(file);
        std::string bytes = mdtest::ReadFile(file);
        EXPECT_EQ(IsRawExtension(file), c.raw);
        EXPECT_FALSE(CanWriteMetadataInto(file));

        auto own = std::make_shared<QelMetadata>();
        own->Set(QelMetadataItem(QMK_RATING, "5"));
        QelMetadataItem kw(QMK_KEYWORDS);
        kw.SetValues({"alpha", "beta"});
        own->Set(kw);
        MetadataListPtr list(new CMetadataList);
        MetadataItemPtr item(new CQelMetadataItem(own));
        list->AddItem(item.get());
        WriteTarget target;
        ASSERT_TRUE(WriteMetadataListToFile(file, list.get(), &target));
        EXPECT_EQ(target, WriteTarget::Sidecar);
        EXPECT_EQ(mdtest::ReadFile(file), bytes);  // the image itself is untouched
        fs::path sidecar = GetSidecarPath(file);
        ASSERT_TRUE(fs::exists(sidecar));

        // A second write merges: the label joins the rating and keywords.
        auto label = std::make_shared<QelMetadata>();
        label->Set(QelMetadataItem(QMK_LABEL, "Purple"));
        MetadataListPtr second(new CMetadataList);
        MetadataItemPtr labelItem(new CQelMetadataItem(label));
        second->AddItem(labelItem.get());
        ASSERT_TRUE(WriteSidecarMetadata(file, second.get()));
        MetadataListPtr back(ReadMetadataFromFile(file));
        EXPECT_EQ(OwnValue(back.get(), QMK_RATING), "5");
        EXPECT_EQ(OwnValue(back.get(), QMK_LABEL), "Purple");
        EXPECT_EQ(GetQelTable(back.get())->FindItem(QMK_KEYWORDS)->GetValues(), (std::vector<std::string>{"alpha", "beta"}));

        // Removing every property deletes the sidecar, read-only or not.
        auto clear = std::make_shared<QelMetadata>();
        for (auto key : {QMK_RATING, QMK_LABEL, QMK_KEYWORDS}) clear->Set(QelMetadataItem(key));
        MetadataListPtr third(new CMetadataList);
        MetadataItemPtr clearItem(new CQelMetadataItem(clear));
        third->AddItem(clearItem.get());
        ::chmod(sidecar.c_str(), 0444);
        ASSERT_TRUE(WriteSidecarMetadata(file, third.get()));
        EXPECT_FALSE(fs::exists(sidecar));
        // Nothing to write and no sidecar: nothing is created.
        ASSERT_TRUE(WriteSidecarMetadata(file, third.get()));
        EXPECT_FALSE(fs::exists(sidecar));
    }
    // A name whose sidecar path would be too long.
    fs::path longName = dir / (std::string(262, 'n') + ".bmp");
    EXPECT_TRUE(GetSidecarPath(longName).empty());
    MetadataListPtr empty(new CMetadataList);
    EXPECT_FALSE(WriteSidecarMetadata(longName, empty.get()));
}

TEST(Sidecar, OneRuleNamesEverySidecar) {
    const std::pair<const char*, const char*> cases[] = {
        {"/p/IMG_1.CR2", "/p/IMG_1.xmp"},   // a raw file's extension is replaced
        {"/p/IMG_1.dng", "/p/IMG_1.xmp"},
        {"IMG_1.NEF", "IMG_1.xmp"},
        {"/p/photo.jpg", "/p/photo.jpg.xmp"},  // other files append
        {"/p/photo.", "/p/photo.xmp"},
        {"/p/photo", "/p/photo.xmp"},
        {"/p/IMG_1.XMP", "/p/IMG_1.XMP"},  // a sidecar is its own
    };
    for (const auto& [file, sidecar] : cases) EXPECT_EQ(fs::path(sidecar), GetSidecarPath(file)) << file;
}

TEST(Sidecar, RawFilesKeepTheirPropertiesBesideThemUnderTheirStem) {
    mdtest::TempDir dir;
    const fs::path raw = dir / "IMG_1.CR2";
    mdtest::WriteFile(raw, "not really a raw file");
    auto own = std::make_shared<QelMetadata>();
    own->Set(QelMetadataItem(QMK_RATING, "4"));
    MetadataListPtr list(new CMetadataList);
    MetadataItemPtr item(new CQelMetadataItem(own));
    list->AddItem(item.get());
    WriteTarget target;
    ASSERT_TRUE(WriteMetadataListToFile(raw, list.get(), &target));
    EXPECT_EQ(WriteTarget::Sidecar, target);
    EXPECT_TRUE(fs::exists(dir / "IMG_1.xmp"));
    EXPECT_FALSE(fs::exists(dir / "IMG_1.CR2.xmp"));
    EXPECT_EQ("not really a raw file", mdtest::ReadFile(raw));
    // Read back through the same rule.
    MetadataListPtr back(ReadMetadataFromFile(raw));
    std::shared_ptr<QelMetadata> table = GetQelTable(back.get());
    ASSERT_TRUE(table);
    ASSERT_NE(nullptr, table->FindItem(QMK_RATING));
}

TEST(ListOperations, StripByMask) {
    MetadataListPtr list(new CMetadataList);
    for (const sys::GUID& k : {MDK_EXIF, MDK_MAKERNOTE_POS, MDK_IPTC, MDK_XMP, MDK_QEL, MDK_ICC, MDK_AUDIO}) {
        MetadataItemPtr item(new CBlobMetadataItem(k, "x", 1));
        list->AddItem(item.get());
    }
    struct Case {
        unsigned mask;
        int remaining;
        bool exif, iptc, xmp, icc;
    };
    const Case cases[] = {
        {0, 7, true, true, true, true},          {kStripExif, 5, false, true, true, true},
        {kStripExif | kStripIptc, 4, false, false, true, true}, {kStripXmp, 5, true, true, false, true},
        {kStripColorProfile, 6, true, true, true, false},       {15, 1, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        MetadataListPtr out(StripMetadataKinds(list.get(), c.mask));
        EXPECT_EQ(out->GetCount(), c.remaining);
        EXPECT_EQ(out->HasKind(MDK_EXIF), c.exif);
        EXPECT_EQ(out->HasKind(MDK_IPTC), c.iptc);
        EXPECT_EQ(out->HasKind(MDK_QEL), c.xmp);
        EXPECT_EQ(out->HasKind(MDK_ICC), c.icc);
        EXPECT_TRUE(out->HasKind(MDK_AUDIO));
    }
    EXPECT_EQ(list->GetCount(), 7);  // the source list is not changed
}

TEST(ListOperations, StandardTablesAndTargetLists) {
    // A source that carries only XMP: the tables come from it.
    ExifMetadata exif;
    auto* make = new ExifMetadataItem(271, TIFF_ASCII);
    make->SetAscii("Sony");
    exif.Add(make);
    auto* fnum = new ExifMetadataItem(0x829D, TIFF_RATIONAL);
    fnum->SetRational(4, 1);
    exif.Add(fnum);
    IptcMetadata iptc;
    iptc.GetOrAdd(IptcKey(2, 5))->SetText("Title");
    QelMetadata own;
    own.Set(QelMetadataItem(QMK_LABEL, "Yellow"));
    std::string packet;
    ASSERT_TRUE(SyncTablesToXmp(&exif, &iptc, &own, true, &packet));
    MetadataListPtr list(new CMetadataList);
    MetadataItemPtr xmp(new CStringMetadataItem(MDK_XMP, packet));
    list->AddItem(xmp.get());

    std::shared_ptr<ExifMetadata> e;
    std::shared_ptr<IptcMetadata> i;
    std::shared_ptr<QelMetadata> o;
    BuildStandardTables(list.get(), true, &e, &i, &o);
    ASSERT_TRUE(e && i && o);
    EXPECT_EQ(e->GetMake(), "Sony");
    EXPECT_EQ(e->FindItem(0x829D)->GetDisplayText(), "F4");
    EXPECT_EQ(i->FindItem(IptcKey(2, 5))->GetText(), "Title");
    EXPECT_EQ(o->FindItem(QMK_LABEL)->GetValues()[0], "Yellow");
    MetadataListPtr nothing(new CMetadataList);
    BuildStandardTables(nothing.get(), false, &e, &i, &o);
    EXPECT_TRUE(!e && !i && !o);

    // A target that writes EXIF natively but not IPTC: IPTC goes to XMP.
    MetadataListPtr target(MergeMetadataForTarget(list.get(), &exif, &iptc, &own, true, false, true));
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->HasKind(MDK_EXIF));
    EXPECT_FALSE(target->HasKind(MDK_IPTC));
    std::shared_ptr<IptcMetadata> fromXmp;
    BuildStandardTables(target.get(), true, nullptr, &fromXmp, nullptr);
    ASSERT_NE(fromXmp, nullptr);
    EXPECT_EQ(fromXmp->FindItem(IptcKey(2, 5))->GetText(), "Title");
    EXPECT_EQ(MergeMetadataForTarget(nothing.get(), nullptr, nullptr, nullptr, true, true, true), nullptr);
}

}  // namespace

namespace {

TEST(ListOperations, PrepareSaveExifSetsOrientationOnlyWhenAsked) {
    ExifMetadata page;
    auto* o = new ExifMetadataItem(274, TIFF_SHORT);
    o->SetShort(6);
    page.Add(o);
    ExifMetadata empty;
    MetadataListPtr list(new CMetadataList);
    ExifMetadata given;
    struct Case {
        const CMetadataList* list;
        const ExifMetadata* page;
        bool rotate, raw;
        bool changed;
    };
    const Case cases[] = {
        {list.get(), &page, true, false, true}, {list.get(), &page, false, true, true},
        {list.get(), &page, false, false, false}, {nullptr, &page, true, true, false},
        {list.get(), &empty, true, true, false},
    };
    for (const auto& c : cases) {
        ExifMetadata block;
        ExifMetadata* out = PrepareSaveExif(c.list, c.page, &block, c.rotate, c.raw);
        EXPECT_EQ(out, &block);
        ASSERT_EQ(block.FindItem(274) != nullptr, c.changed);
        if (c.changed) {
            long long v;
            ASSERT_TRUE(block.FindItem(274)->GetInt(&v));
            EXPECT_EQ(v, 1);
        }
    }
    std::unique_ptr<ExifMetadata> fresh(PrepareSaveExif(list.get(), &page, nullptr, true, false));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetCount(), 1);
    EXPECT_EQ(PrepareSaveExif(list.get(), &page, nullptr, false, false), nullptr);
}

}  // namespace
