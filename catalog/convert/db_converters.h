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
#include <memory>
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
// The converter of a version code (4 to 17), or for listing the local
// folder roots (codes 5 to 17); null for other codes.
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

    int minor_ = 0;      // the Config minor version of the class's format
    bool utf8_ = false;  // the old texts are UTF-8 (else ANSI)
    std::int64_t total_ = 0, counter_ = 0;
    int lastPercent_ = 0;
    std::int64_t oldThumbRows_ = 0;
    std::vector<double> photoDiscRoots_;
    std::int64_t skippedRoot_ = 0;
    std::vector<CDBTableBase*> explicit_;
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
