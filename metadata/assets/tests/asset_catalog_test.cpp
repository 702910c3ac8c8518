// An asset against a real catalog: the record written back (added when
// missing, with the folder asked of the parent entry and the file type from
// the catalog's table) and fetched again by folder and name, a second asset
// of the same file finding the row, and an asset the catalog does not know.
#include "metadata/assets/asset.h"
#include "metadata/assets/tests/asset_fixture.h"

#include <filesystem>
#include <fstream>

#include "catalog/access/catalog_access.h"
#include "catalog/datamanager/tests/data_manager_fixture.h"
#include "catalog/request/db_protocols.h"
#include "metadata/assets/metadata_handler.h"
#include "metadata/model/metadata_value.h"

namespace cat::test {
namespace {

using namespace AssetBit;

TEST_F(AssetCatalogTest, WrittenRecordIsFetchedByFolderAndName) {
    sys::FindData found;
    found.name = "IMG_1.jpg";
    found.size = 4321;
    CAsset asset(found, parent, {}, dm.get(), false);
    asset.Record()->CAPTION = "Harbour";
    asset.Record()->RATING = 4;
    asset.Record()->SetChanged(Bit(22) | Bit(25));
    ASSERT_EQ(REQUEST_SUCCESS, asset.WriteBack(true, false))
        << asset.Record()->FOLDER_ID << " " << asset.Record()->FILE_TP_ID;
    EXPECT_EQ(0u, asset.Record()->m_changedFields);
    EXPECT_EQ(photos, asset.Record()->FOLDER_ID);
    EXPECT_EQ(jpeg, asset.Record()->FILE_TP_ID);  // found by the upper-cased extension

    // A second listing of the same file finds the row in the catalog.
    CAsset again(found, parent, {}, dm.get(), false);
    ASSERT_TRUE(again.GetCatalogField(Bit(22) | Bit(25), 19, FETCH_CACHED_CATALOG));
    EXPECT_EQ("Harbour", again.Record()->CAPTION);
    EXPECT_EQ(4, again.Record()->RATING);
    EXPECT_NE(0, again.Record()->ASSET_ID);
    EXPECT_EQ(4321, again.Record()->SIZE);  // its own find data is kept

    // Without a completed scan the catalog's size does not count in mode 1.
    EXPECT_FALSE(again.GetFileSystemField(SIZE, FETCH_CACHED_CATALOG));
}

TEST_F(AssetCatalogTest, GettersLoadTheirMembersByMode) {
    sys::FindData found;
    found.name = "IMG_3.jpg";
    {
        CAsset writer(found, parent, {}, dm.get(), false);
        CAssetRecord& r = *writer.Record();
        r.NOTES = "tripod";
        r.LABEL = "Red";
        r.RATING = 3;
        r.TAGGED = 1;
        r.SetChanged(Bit(24) | Bit(44) | Bit(25) | Bit(32));
        ASSERT_EQ(REQUEST_SUCCESS, writer.WriteBack(true, false));
    }
    struct Case {
        int mode;
        bool known;
        const char* notes;
        int rating;
    };
    const Case cases[] = {
        {FETCH_CACHED_CATALOG, true, "tripod", 3},
        {FETCH_CATALOG, true, "tripod", 3},
        {FETCH_CACHED, true, "", 0},  // the copy as it stands: nothing loaded
    };
    for (const Case& c : cases) {
        CAsset asset(found, parent, {}, dm.get(), false);
        std::string notes, label;
        int rating = -5;
        EXPECT_EQ(c.known, asset.GetNotes(&notes, c.mode)) << c.mode;
        EXPECT_EQ(c.notes, notes) << c.mode;
        EXPECT_EQ(c.known, asset.GetRating(&rating, c.mode));
        EXPECT_EQ(c.rating, rating);
        EXPECT_EQ(c.rating > 0, asset.IsRated(c.mode));
        EXPECT_EQ(c.rating > 0, asset.IsTagged(c.mode));
        EXPECT_EQ(c.rating > 0, asset.HasLabel(c.mode));
    }
}

TEST_F(AssetCatalogTest, GetterEdgeCases) {
    CAsset unknown("nowhere.jpg", parent, {}, dm.get(), false, false, "");
    // The raw date is always known, zero for an asset the catalog lacks.
    for (int mode = FETCH_CACHED_CATALOG_FILE; mode <= FETCH_FILE; ++mode) {
        cat::CDBTimestamp date = 7;
        EXPECT_TRUE(unknown.GetRawDate(&date, mode)) << mode;
        EXPECT_EQ(0u, date);
    }
    // Not on disk and not in the catalog: not hidden, not read-only.
    EXPECT_FALSE(unknown.IsHidden());
    EXPECT_FALSE(unknown.IsReadOnly());

    // The face-scan date of the copy is handed out, but mode 3 does not vouch for it.
    unknown.Record()->LMTFACESCN = 99;
    unknown.Record()->SetValid(Bit(51));
    cat::CDBTimestamp scanned = 0;
    EXPECT_FALSE(unknown.GetLastFaceScanDate(&scanned, FETCH_CACHED));
    EXPECT_EQ(99u, scanned);
    EXPECT_TRUE(unknown.GetLastFaceScanDate(&scanned, FETCH_CACHED_CATALOG));

    unknown.Record()->RATING = -1;
    EXPECT_FALSE(unknown.IsRated(FETCH_CACHED));

    // A folder carries no categories, collections or keywords, and that counts as loaded.
    CAsset folder("Trip", parent, {}, dm.get(), true, false, "");
    EXPECT_EQ(0, folder.GetCategoryCount(false, false));
    EXPECT_EQ(0, folder.GetCollectionCount(false, false));
    EXPECT_EQ(0, folder.GetKeywordCount(false, false));
    EXPECT_TRUE(folder.Record()->IsValid(Bit(27) | Bit(45) | Bit(46)));
}

std::int64_t catalogRating(CCatalogAccess* gate, std::int64_t folder, const std::string& name) {
    std::int64_t id = 0;
    int found = 0;
    gate->GetAssetID(folder, name, &id, &found);
    if (!found) return -1;
    CDBAssetRec rec;
    std::uint64_t mask = Bit(25);
    if (!gate->GetAssetInfo(id, nullptr, 0, &rec, &mask)) return -1;
    return rec.RATING;
}

TEST_F(AssetCatalogTest, AnnotationsRegisterUnknownFilesAndFlagTheEmbed) {
    struct Case {
        const char* name;
        int driveType;
        bool registered;     // the catalog has the file afterwards
        bool embedPending;   // the file is behind the catalog
    };
    const Case cases[] = {
        {"IMG_4.jpg", 3, true, true},
        {"Shortcut.lnk", 3, false, true},     // a shortcut is never registered
        {"IMG_4.xmp", 3, true, false},        // a sidecar is never behind
        {"IMG_5.jpg", 5, true, false},        // nor a file on an optical drive
    };
    gate->AddFileType("Shortcut", "LNK");
    gate->AddFileType("XMP", "XMP");
    for (const Case& c : cases) {
        CAsset asset(c.name, DirEntryRefCountPtr(new ParentFolder(photos, c.driveType)), {}, dm.get(), false, false,
                     "");
        ASSERT_TRUE(asset.SetRating(4, WRITE_CATALOG, false)) << c.name;
        EXPECT_EQ(c.registered ? 4 : -1, catalogRating(gate, photos, c.name)) << c.name;
        EXPECT_EQ(c.embedPending, asset.Record()->QELDBUPOFF == 1) << c.name;
        EXPECT_NE(0u, asset.Record()->QELDBLMT) << c.name;  // the catalog's data changed in every case
    }
}

TEST_F(AssetCatalogTest, SettersByModeAndValue) {
    sys::FindData found;
    found.name = "IMG_6.jpg";
    CAsset asset(found, parent, {}, dm.get(), false);
    // Notes never register a file; the label does.
    ASSERT_TRUE(asset.SetNotes("dusk", WRITE_CATALOG, false));
    EXPECT_EQ(0, asset.Record()->ASSET_ID);
    ASSERT_TRUE(asset.SetLabel("Blue", WRITE_CATALOG, false));
    EXPECT_NE(0, asset.Record()->ASSET_ID);
    EXPECT_EQ(0u, asset.Record()->m_changedFields);  // written, notes with it

    // The current rating again: no embed flag and no data date, but committed.
    CAsset again(found, parent, {}, dm.get(), false);
    int rating = 0;
    ASSERT_TRUE(again.GetRating(&rating, FETCH_CACHED_CATALOG));
    ASSERT_TRUE(again.SetRating(rating, WRITE_CATALOG, false));
    EXPECT_EQ(0, again.Record()->QELDBUPOFF);
    EXPECT_EQ(0u, again.Record()->QELDBLMT);
    EXPECT_EQ(0u, again.Record()->m_changedFields);

    // Tagging without embedding the tag leaves the file where it is.
    ASSERT_TRUE(again.SetTagged(true, WRITE_CATALOG, false, false));
    EXPECT_EQ(1, again.Record()->TAGGED);
    EXPECT_EQ(0, again.Record()->QELDBUPOFF);

    // An unknown mode leaves the record as it is, but for the dates the scans keep.
    const std::uint64_t before = again.Record()->m_changedFields;
    again.SetWidth(640, 3);
    (void)again.SetOrphan(true, 3);
    EXPECT_EQ(0, again.Record()->WIDTH);
    EXPECT_EQ(before, again.Record()->m_changedFields);
    again.SetFaceScanTime(77, 3);
    EXPECT_EQ(77u, again.Record()->LMTFACESCN);
    again.SetDeveloped(true, 3);
    EXPECT_EQ(1, again.Record()->DEVELOPED);
}

TEST_F(AssetCatalogTest, ReadOnlyOnDiskFirstInTheFileMode) {
    const std::string folder = dir.file("disk");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/a.jpg") << "x";
    CAsset asset("a.jpg", {}, DirEntryRefCountPtr(new FolderOnly(folder)), dm.get(), false, false, "");
    asset.Record()->ISREADONLY = kTriNo;
    asset.SetReadOnly(true, WRITE_FILE_AND_CATALOG);
    EXPECT_NE(0u, sys::GetFileAttributes(folder + "/a.jpg") & sys::FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(kTriYes, asset.Record()->ISREADONLY);
    // Already read-only: nothing changes, not even a stale record.
    asset.Record()->ISREADONLY = kTriNo;
    asset.SetReadOnly(true, WRITE_FILE_AND_CATALOG);
    EXPECT_EQ(kTriNo, asset.Record()->ISREADONLY);
    asset.SetReadOnly(false, WRITE_FILE_AND_CATALOG);  // leave the folder removable
    EXPECT_EQ(0u, sys::GetFileAttributes(folder + "/a.jpg") & sys::FILE_ATTRIBUTE_READONLY);
}

TEST_F(AssetCatalogTest, RefusedDateWriteLeavesFileAndRecord) {
    const std::string folder = dir.file("bmp");
    std::filesystem::create_directories(folder);
    const std::string bytes = "BM not a format that takes EXIF";
    std::ofstream(folder + "/a.bmp", std::ios::binary) << bytes;
    CAsset asset("a.bmp", {}, DirEntryRefCountPtr(new FolderOnly(folder)), dm.get(), false, false, "");
    EXPECT_FALSE(asset.SetExifDate(133000000000000000ull, WRITE_FILE_AND_CATALOG));
    EXPECT_EQ(0u, asset.Record()->EXIFDATE);
    EXPECT_FALSE(asset.Record()->m_changedFields & Bit(14));
    std::ifstream in(folder + "/a.bmp", std::ios::binary);
    EXPECT_EQ(bytes, std::string(std::istreambuf_iterator<char>(in), {}));
    // The record alone takes it.
    EXPECT_TRUE(asset.SetExifDate(133000000000000000ull, WRITE_RECORD));
    EXPECT_EQ(133000000000000000ull, asset.Record()->EXIFDATE);
}

TEST_F(AssetCatalogTest, UnknownAssetIsNotFound) {
    CAsset asset("nothing.jpg", parent, {}, dm.get(), false, false, "");
    EXPECT_FALSE(asset.GetCatalogField(Bit(22), 19, FETCH_CATALOG));
    EXPECT_EQ(2, asset.Record()->m_lookupStatus);
    EXPECT_EQ("", asset.Record()->CAPTION);
}


// ---- values set by catalog tag ----------------------------------------------------------------

class PrivateFolder : public ParentFolder {
public:
    using ParentFolder::ParentFolder;
    bool IsInPrivateFolder(int, int) const override { return true; }
};

class AssetTagWriteTest : public AssetCatalogTest {
protected:
    void SetUp() override {
        AssetCatalogTest::SetUp();
        handler = dynamic_cast<CMetadataHandler*>(dm->GetMetadataHandler());
        ASSERT_NE(nullptr, handler);
    }
    // The first tag of the range whose field has the kind; -1 for none.
    int tagOfKind(int from, int to, int kind) const {
        for (int t = from; t <= to; ++t)
            if (MetadataField* f = handler->GetTagInfo(t); f && f->GetKind() == kind && f->GetFieldSetFieldID())
                return t;
        return -1;
    }
    const CDBFieldValueBase* userField(CAsset& asset, int tag) const {
        const auto& map = asset.Record()->FieldValues;
        return map ? map->Find(handler->GetTagInfo(tag)->GetFieldSetFieldID()) : nullptr;
    }
    CMetadataHandler* handler = nullptr;
};

TEST_F(AssetTagWriteTest, ColumnTagsReachTheirMembers) {
    sys::FindData found;
    found.name = "IMG_7.jpg";
    CAsset asset(found, parent, {}, dm.get(), false);
    const MetadataValue text(handler->GetTagInfo(19), std::string_view("harbour"));
    EXPECT_TRUE(asset.SetMetadataValue(19, &text, WRITE_RECORD, false, false));
    EXPECT_EQ("harbour", asset.Record()->CAPTION);
    const MetadataValue author(handler->GetTagInfo(17), std::string_view("Ada"));
    EXPECT_TRUE(asset.SetMetadataValue(17, &author, WRITE_CATALOG, false, false));
    EXPECT_EQ("Ada", asset.Record()->AUTHOR);
    EXPECT_NE(0, asset.Record()->ASSET_ID);  // the author registers the file

    // Develop settings by tag: only the record mode replaces them, and the
    // developed state stays as it was.
    const MetadataValue rpp(handler->GetTagInfo(25), std::string_view("[develop]"));
    EXPECT_TRUE(asset.SetMetadataValue(25, &rpp, WRITE_CATALOG, false, false));
    EXPECT_EQ("", asset.Record()->RPP);
    EXPECT_TRUE(asset.SetMetadataValue(25, &rpp, WRITE_RECORD, false, false));
    EXPECT_EQ("[develop]", asset.Record()->RPP);
    EXPECT_EQ(0, asset.Record()->DEVELOPED);

    // Derived values are taken and ignored.
    const MetadataValue name(handler->GetTagInfo(4), std::string_view("other.jpg"));
    EXPECT_TRUE(asset.SetMetadataValue(4, &name, WRITE_CATALOG, false, false));
    EXPECT_EQ("IMG_7.jpg", asset.Record()->NAME);

    // Inside the private folder the rating is answered but not kept.
    CAsset hidden("IMG_8.jpg", DirEntryRefCountPtr(new PrivateFolder(photos)), {}, dm.get(), false, false, "");
    const MetadataValue rating(handler->GetTagInfo(21), 5);
    EXPECT_TRUE(hidden.SetMetadataValue(21, &rating, WRITE_CATALOG, false, false));
    EXPECT_EQ(0, hidden.Record()->RATING);
    EXPECT_EQ(0, hidden.Record()->ASSET_ID);
}

TEST_F(AssetTagWriteTest, UserFieldsByKind) {
    sys::FindData found;
    found.name = "IMG_9.jpg";
    CAsset asset(found, parent, {}, dm.get(), false);
    ASSERT_TRUE(asset.SetLabel("Red", WRITE_CATALOG, false));  // registered
    ASSERT_NE(0, asset.Record()->ASSET_ID);

    // A media property never goes into a file; without the file it reaches
    // the record and the catalog.
    const int media = tagOfKind(177, 200, MFT_INT);
    ASSERT_NE(-1, media);
    const MetadataValue seconds(handler->GetTagInfo(media), 42);
    EXPECT_FALSE(asset.SetMetadataValue(media, &seconds, WRITE_FILE_AND_CATALOG, false, false));
    EXPECT_EQ(nullptr, asset.Record()->FieldValues);
    EXPECT_TRUE(asset.SetMetadataValue(media, &seconds, WRITE_CATALOG, false, false));
    const std::int64_t fieldId = handler->GetTagInfo(media)->GetFieldSetFieldID();
    CDBAssetRec stored;
    std::uint64_t mask = 0;
    ASSERT_TRUE(gate->GetAssetInfo(asset.Record()->ASSET_ID, &fieldId, 1, &stored, &mask));
    ASSERT_TRUE(stored.FieldValues);
    const auto* kept = dynamic_cast<const CDBFieldValueInteger*>(stored.FieldValues->Find(fieldId));
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(42, kept->GetValue());

    // A second write updates the value in place: one entry per field.
    const CDBFieldValueBase* first = userField(asset, media);
    const MetadataValue again(handler->GetTagInfo(media), 43);
    EXPECT_TRUE(asset.SetMetadataValue(media, &again, WRITE_RECORD, false, false));
    EXPECT_EQ(first, userField(asset, media));
    EXPECT_EQ(43, static_cast<const CDBFieldValueInteger*>(first)->GetValue());
    EXPECT_EQ(1u, asset.Record()->FieldValues->Count());

    // A single lookup value without items stores the id 0.
    const int lookup = tagOfKind(55, 527, MFT_LOOKUP);
    if (lookup != -1) {
        MetadataValue none;
        ASSERT_TRUE(none.SetStringList(handler->GetTagInfo(lookup), {}));
        EXPECT_TRUE(asset.SetMetadataValue(lookup, &none, WRITE_RECORD, false, false));
        const auto* id = dynamic_cast<const CDBFieldValueSingleLookupList*>(userField(asset, lookup));
        ASSERT_NE(nullptr, id);
        EXPECT_EQ(0u, id->GetValue());
    }

    // A tag outside the table changes nothing.
    EXPECT_FALSE(asset.SetMetadataValue(600, &seconds, WRITE_RECORD, false, false));
}

TEST_F(AssetTagWriteTest, RefusedFileWriteKeepsFileAndRecord) {
    const std::string folder = dir.file("tags");
    std::filesystem::create_directories(folder);
    const std::string bytes = "BM not a format that takes EXIF or IPTC";
    std::ofstream(folder + "/a.bmp", std::ios::binary) << bytes;
    CAsset asset("a.bmp", {}, DirEntryRefCountPtr(new FolderOnly(folder)), dm.get(), false, false, "");
    const int exifText = tagOfKind(59, 176, MFT_TEXT);
    const int iptcText = tagOfKind(490, 527, MFT_TEXT);
    for (int tag : {exifText, iptcText}) {
        ASSERT_NE(-1, tag);
        const MetadataValue v(handler->GetTagInfo(tag), std::string_view("x"));
        EXPECT_FALSE(asset.SetMetadataValue(tag, &v, WRITE_FILE_AND_CATALOG, false, false)) << tag;
    }
    EXPECT_EQ(nullptr, asset.Record()->FieldValues ? asset.Record()->FieldValues->Find(
                                                         handler->GetTagInfo(exifText)->GetFieldSetFieldID())
                                                   : nullptr);
    std::ifstream in(folder + "/a.bmp", std::ios::binary);
    EXPECT_EQ(bytes, std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST_F(AssetTagWriteTest, MakerNoteTextsStayInMemory) {
    CAsset asset("IMG_10.jpg", parent, {}, dm.get(), false, false, "");
    MetadataField* field = handler->GetTagInfo(300);
    ASSERT_NE(nullptr, field);
    const MetadataValue text(field, std::string_view("Portrait"));
    EXPECT_TRUE(asset.SetMetadataValue(300, &text, WRITE_CATALOG, false, false));
    ASSERT_NE(nullptr, asset.MakerNoteTexts());
    EXPECT_EQ("Portrait", asset.MakerNoteTexts()->at(300));
    EXPECT_EQ(0, asset.Record()->ASSET_ID);
    EXPECT_EQ(nullptr, asset.Record()->FieldValues);
    // A makers'-note field of another kind takes nothing.
    const int kind = field->GetKind();
    field->SetKind(MFT_INT);
    const MetadataValue number(field, 3);
    EXPECT_FALSE(asset.SetMetadataValue(300, &number, WRITE_CATALOG, false, false));
    field->SetKind(kind);
    EXPECT_EQ("Portrait", asset.MakerNoteTexts()->at(300));
}

}  // namespace
}  // namespace cat::test
