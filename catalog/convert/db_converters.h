// The converters of catalogs written by versions 7.0 to Vrel 5.0: one class
// per old format, each deriving from the previous version's and going
// straight from its own format to the current one, reusing the table steps
// it inherits and replacing those whose old layout differs.
//
// The old catalog is outside input. Its tables are opened read-only in the
// converter's own kit context and never written. The new catalog is built in
// a copy of the connection's (empty) catalog, which takes the catalog's place
// only when every step succeeded: a damaged old catalog is refused with the
// code of the table that failed and leaves the catalog as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/api/db_converter_base.h"
#include "catalog/engine/db_records.h"
#include "platform/system/wintypes.h"

namespace cat {

class CDBTableBase;
class CDBAssetTable;
struct CDBAssetRec;

// Makes the converters of this library known to the catalog's conversion
// (once; later calls do nothing). The request layer calls it at start.
void RegisterCatalogConverters();
// The converter of a version code (4 to 39 but 29 and 33), or for listing
// the local folder roots (codes 5 and up); null for other codes.
std::unique_ptr<CDBConverterBase> MakeCatalogConverter(const CDBConverterRequest& request);

// One row of an old table read by field name with the accessor that suits
// the value, whatever the old field's type and width; a field the table
// lacks reads as empty.
class CDBOldTableRow {
public:
    explicit CDBOldTableRow(xbase::Data4& data, bool utf8) : data_(data), utf8_(utf8) {}
    bool Has(const char* name) const;
    double Number(const char* name) const;
    std::int64_t ID(const char* name) const { return static_cast<std::int64_t>(Number(name)); }
    int Int(const char* name) const;
    // Text (character or memo), decoded, trailing blanks removed.
    std::string Text(const char* name) const;
    // A memo's bytes as stored.
    std::string Bytes(const char* name) const;
    // 1, -1 (255 as a byte) or 0.
    int Flag(const char* name) const;
    // A date-time as FILETIME (0 for an empty or all-zero date).
    CDBTimestamp Time(const char* name) const;

private:
    xbase::Data4& data_;
    bool utf8_;
};

class CDB70Converter : public CDBConverterBase {
public:
    CDB70Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                   std::vector<std::string>* messages, CQueryResultQueue* queue);
    ~CDB70Converter() override;

    int Convert() override;
    int Prepare() override { return DB_OK; }
    void Finish() override {}

    // Config.dbf's format version against the class's: 1022 older, 1023
    // newer, the open result when it does not open, 1015 without a row.
    virtual int CheckVersion();
    virtual int CountRecords();
    virtual int ConvertCategoryRoots();

    // Progress as the conversion posts it (tests read them).
    std::int64_t Total() const { return total_; }
    std::int64_t Counter() const { return counter_; }

    // QELDBUPOFF of a converted asset: 1 when the asset carries something
    // the user gave it (a category, a caption, an author, a date of its own,
    // notes, a rating, a tag), else 255.
    int ComputeUpdateOffState(const CDBAssetRec& rec);

protected:
    // ---- the frame ----
    // Runs the steps on a copy of the connection's catalog that takes its
    // place when they answer 1013.
    int InCopy(const std::function<int()>& steps);
    bool SourceIsTarget() const;
    int IndexConvertedTexts();
    void PostStart();
    void PostEnd(int result);
    int CountTableRecords(const char* file);
    void AdvanceProgress(std::int64_t n);
    int CopyTable(CDBTableBase* table, int flag);
    int ReencodeTableText(CDBTableBase* table) { return ConvertTableTextToUTF8(table); }
    int CopyAndReencode(CDBTableBase* table);
    int CopyOnly(CDBTableBase* table);
    // The legacy keyword list becomes keywords (nothing to do without one).
    int ConvertKeywords();
    // Walks the live rows of an old table (progress 1 per row, deleted ones
    // included); each answers whether to go on. The open result, or 1013.
    int WalkOldTable(const char* file, const std::function<bool(CDBOldTableRow&)>& row, bool advance = true);
    // The table keeps the ids its adds are given, and counts on past the
    // highest once the step is done.
    void ExplicitIds(CDBTableBase* table);
    void CountOnFromHighestIds();
    CDBTableSet* Tables() const;
    int ReadConfig(int& major, int& minor);

    // ---- the 7.0 steps ----
    int ConvertFolderRoots();
    int ConvertFolders();
    int ConvertFileTypes();
    int ConvertAssetTypes();
    int ConvertLookupListItems();
    int ConvertAssets();
    int ConvertAssetTypeFileTypeJoins();
    int ConvertLookupValues();
    int ConvertCategories();
    int ConvertCategoryAssetJoins();
    int ConvertSyncDevices();
    int ConvertSyncDeviceAssetJoins();
    int ConvertThumbnails();
    // The fields every asset step reads alike.
    void ReadAssetBase(CDBOldTableRow& row, CDBAssetRec& rec);
    // The id and texts of an old folder root.
    static void ReadFolderRootBase(CDBOldTableRow& row, CDBFolderRootRec& rec);

    int minor_ = 0;      // the Config minor version of the class's format
    bool utf8_ = false;  // the old texts are UTF-8 (else ANSI)
    std::int64_t total_ = 0, counter_ = 0;
    int lastPercent_ = 0;
    std::int64_t oldThumbRows_ = 0;
    std::vector<double> photoDiscRoots_;
    std::int64_t skippedRoot_ = 0;
    std::vector<CDBTableBase*> explicit_;
    // The old thumbnails ConvertThumbnails reads.
    std::string thumbFile_ = "Thumb1.dbf";
    // CopyTable answers 1017 (not 1024) for an old table without its index.
    bool missingIndexNotFound_ = false;
};

class CDB80Converter : public CDB70Converter {
public:
    using CDB70Converter::CDB70Converter;
    CDB80Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                   std::vector<std::string>* messages, CQueryResultQueue* queue);
    int Convert() override;
    int CountRecords() override;
    int ConvertCategoryRoots() override;
    // The local folder roots of the old catalog.
    virtual int GetLocalFolderRoots(CDBFolderRootList& roots);
    int GetFolderRootList(CDBFolderRootList& roots) override { return GetLocalFolderRoots(roots); }

protected:
    int ConvertFolderRoots();
    int ConvertFolders();
    int ConvertAssets();
    int ConvertLookupValues();
    // Field-set rows of an old table into the new one, position by position.
    int CopyFieldSetRecords(xbase::Data4& old, CDBTableBase& table);
    // The field-set counts of CountRecords: each new field-set table's old file.
    int CountFieldSetFiles(int& last);
    // Copies the old file of every field-set table of the new asset table
    // that has one (and opens), row by row.
    int CopyFieldSetTables();
    int CopyFieldSetTable(CDBTableBase& table);
    // The tables every later class copies after its assets.
    int CopyTrailingTables();
};

class CDBVrel1XConverter : public CDB80Converter {
public:
    CDBVrel1XConverter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue, bool developSettings);
    int Convert() override;
    int CountRecords() override;
    // The develop settings of the converted assets, white balance remapped.
    virtual int ConvertDevelopSettings(CDBAssetTable& assets);
    virtual void RemapWhiteBalance(const std::string& in, std::string& out);

protected:
    int ConvertLookupListItems();
    int ConvertCategories();
    int ConvertAssets();
    // What a later format keeps of an old asset row (nothing here).
    virtual void AdjustAsset(CDBOldTableRow& row, CDBAssetRec& rec) {
        (void)row;
        (void)rec;
    }
    bool developSettings_ = false;
};

class CDB90Converter : public CDBVrel1XConverter {
public:
    CDB90Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                   std::vector<std::string>* messages, CQueryResultQueue* queue);
    int Convert() override;
    int CountRecords() override;
    virtual int ConvertDateInfo();
};

// From version 10 on the format is told by the Config minor alone, and each
// class runs one step sequence.
class CDB10Converter : public CDB90Converter {
public:
    CDB10Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                   std::vector<std::string>* messages, CQueryResultQueue* queue);
    int Convert() override;
    int CountRecords() override;
    // The class's step code with 1013 in result, or 0 with the failure.
    virtual int CheckVersionCode(int& result);

protected:
    virtual int RunSequence();
    int ConvertFromVersion10();
    // The sequence of the classes from Vrel 2.5 on.
    int ConvertFromLaterVersion();
    // Old metadata table into the new one, fields by position (the last two
    // old fields land at the end when the new table has more).
    int CopyMetadataTable(const std::string& name, CDBTableBase& table, CDBAssetTable& assets);
    // Whether a field-set table (by alias) is filled row by row in this class.
    virtual bool RowByRow(const std::string& alias) const;
    int stepCode_ = 9;
};

class CDBVrel25Converter : public CDB10Converter {
public:
    CDBVrel25Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue);
    int ConvertCategoryRoots() override;

protected:
    int RunSequence() override { return ConvertFromLaterVersion(); }
    void AdjustAsset(CDBOldTableRow& row, CDBAssetRec& rec) override;
    bool RowByRow(const std::string& alias) const override;
    // Which old asset flags a class keeps (the rest take the Vrel 1.x values).
    bool keepsOnline_ = false, keepsEdited_ = false, keepsLabel_ = false;
};

class CDBVrel30Converter : public CDBVrel25Converter {
public:
    CDBVrel30Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue);
};

class CDBVrel40Converter : public CDBVrel30Converter {
public:
    CDBVrel40Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue);

protected:
    bool RowByRow(const std::string& alias) const override;
};

class CDBVrel50Converter : public CDBVrel40Converter {
public:
    CDBVrel50Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue);

protected:
    bool RowByRow(const std::string& alias) const override;
};

// The converters of table layouts 1.10 to 1.17: each takes its own layout
// straight to the current one. Tables of unchanged layout are taken over
// file for file; category roots (in some layouts), collections (1.13),
// folder roots, assets and the AssetExif table (1.10 to 1.13) are rewritten
// row by row, keeping every old id.
class CDBVrel60Converter : public CDBVrel50Converter {
public:
    CDBVrel60Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue);
    // The class's version code, or 0 with the failure in `result`.
    virtual int GetCatalogVersionCode(int& result) { return CheckVersionCode(result); }

    // What the plan of a layout does beyond the tables every layout copies.
    enum class AssetForm { A, B, C, D };
    enum class ExifForm { Copied, NoteDropped, NoteKept };
    enum class CollectionStep { None, Rows, Copied };
    struct Plan {
        bool categoryRootsByRow = true;
        CollectionStep collections = CollectionStep::None;
        bool importTables = false;
        bool faceTables = false;
        AssetForm assets = AssetForm::A;
        ExifForm exif = ExifForm::NoteDropped;
        bool thumbnails3 = false;
    };
    const Plan& GetPlan() const { return plan_; }

    // The asset rows of the old catalog; form D marks the assets of `faces`.
    int ConvertLaterAssets(const std::set<std::int64_t>* faces);
    // The old AssetExif rows into `table`, columns by position; assets whose
    // makers' note asks for it are marked as not scanned.
    int ConvertAssetExif(CDBTableBase& table, CDBAssetTable& assets, const std::string& noteColumn,
                         const std::string& makeColumn);
    // The assets with a face that names a person, by hand or recognised.
    int CollectFaceAssets(std::set<std::int64_t>& assets);

protected:
    int RunSequence() override { return ConvertTables(); }
    int ConvertTables();
    virtual int ConvertCollections() { return DB_OK; }
    Plan plan_;
};

class CDB160Converter : public CDBVrel60Converter {
public:
    CDB160Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                    std::vector<std::string>* messages, CQueryResultQueue* queue);
};

class CDBVrel70Converter : public CDB160Converter {
public:
    CDBVrel70Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue);
};

class CDBVrel80Converter : public CDBVrel70Converter {
public:
    CDBVrel80Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue);
};

class CDBVrel90Converter : public CDBVrel80Converter {
public:
    CDBVrel90Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                       std::vector<std::string>* messages, CQueryResultQueue* queue);
    // Collection.dbf row by row, icons moved into the current range.
    int ConvertCollections() override;
    // The icon a converted collection takes.
    static int CollectionIcon(int iconId, int attribs);
};

class CDBVrel100Converter : public CDBVrel90Converter {
public:
    CDBVrel100Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                        std::vector<std::string>* messages, CQueryResultQueue* queue);
};

class CDBVrel2018Converter : public CDBVrel100Converter {
public:
    CDBVrel2018Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                         std::vector<std::string>* messages, CQueryResultQueue* queue);
};

class CDBVrel2019Converter : public CDBVrel2018Converter {
public:
    CDBVrel2019Converter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                         std::vector<std::string>* messages, CQueryResultQueue* queue);
};

// The converter of the 6.x generation (Config MAJOR_VER 0): folder and
// category trees kept as nested sets, every table read row by row. Folder
// roots on removable media are left out with their folders and assets.
class CDB6XConverter : public CDB70Converter {
public:
    CDB6XConverter(CDBInterfaceContext* core, const std::string& oldFolder, CDBConverterIDs* ids,
                   std::vector<std::string>* messages, CQueryResultQueue* queue);
    int Convert() override;
    // MAJOR_VER 0 is this generation; 1024 when Config.dbf does not open.
    int CheckVersion() override;
    // The progress total over the old tables; 1024 for one that does not
    // open (the thumbnails excepted).
    int CountRecords() override;
    // The "Local" roots of the old catalog.
    int GetFolderRootList(CDBFolderRootList& roots) override;

    // The tree passes, in the order a conversion runs them.
    int ConvertFolderRoots6X();
    int ConvertFolders6X();
    int ConvertCategoryRoots6X();
    int ConvertCategories6X();
    int ConvertCategoryLinks6X();
    // The item passes, run between the folders and the category roots.
    int ConvertLookupListItems6X();
    int ConvertAssets6X();
    int ConvertLookupValues6X();
    // Keyword items merged into the first of the same cleaned text.
    const std::map<std::int64_t, std::int64_t>& KeywordMerges() const { return keywordMerge_; }

    const std::set<std::int64_t>& SkippedRoots() const { return skippedRoots_; }
    const std::set<std::int64_t>& SkippedFolders() const { return skippedFolders_; }
    std::set<std::int64_t>& SkippedAssets() { return skippedAssets_; }
    std::int64_t ThumbnailRecords() const { return oldThumbRows_; }

private:
    // Each live node's nearest enclosing live node of the same root (0 for
    // none); nodes are (root id, own id, left, right).
    struct NestedNode {
        std::int64_t root, id, left, right;
    };
    static std::map<std::int64_t, std::int64_t> NearestParents(std::vector<NestedNode> nodes);
    int OpenOld(const char* file, std::unique_ptr<xbase::Data4>& table);

    std::set<std::int64_t> skippedRoots_, skippedFolders_, skippedAssets_;
    std::map<std::string, std::int64_t> keywordValues_;
    std::map<std::int64_t, std::int64_t> keywordMerge_;
    std::int64_t leftOutCategoryRoot_ = 0;
};

// The develop-parameter document of an asset's develop settings: integer and
// floating entries inside the parameters element.
class DevelopParamsText {
public:
    explicit DevelopParamsText(std::string text) : text_(std::move(text)) {}
    // The integer entry's value, 0 when it is missing.
    int GetInt(const std::string& id) const;
    void SetInt(const std::string& id, int value);
    void SetFloat(const std::string& id, double value);
    const std::string& Text() const { return text_; }

private:
    void set(const char* element, const std::string& id, const std::string& value);
    std::string text_;
};

}  // namespace cat
