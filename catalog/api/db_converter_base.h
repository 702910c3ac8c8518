// What the converters of older catalogs share: their base, with a kit
// context of its own in which the old tables are opened and the steps every
// converter takes (keywords from paths, the legacy keyword list turned into
// keywords, texts of an old table re-encoded, field copies and readings);
// the record of catalog ids a conversion is given; and the keyword-text
// splitter. The converters themselves register with MakeConverter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/api/db_interface_base.h"
#include "catalog/engine/db_records.h"
#include "platform/system/wintypes.h"
#include "platform/xbase/code4.h"
#include "platform/xbase/data4.h"

namespace cat {

class CQueryResultQueue;

// Twenty catalog ids a conversion reads: 12 the field that takes legacy
// keywords, 15 the lookup list of those keywords, 16 the list whose item
// keys are numbers, 17 the category root of legacy categories.
class CDBConverterIDs {
public:
    virtual ~CDBConverterIDs() = default;
    std::array<std::uint64_t, 20> IDs{};
};

class CDBConverterBase {
public:
    // The conversion of the catalog at source into the catalog of core.
    CDBConverterBase(CDBInterfaceContext* core, const std::string& source, CDBConverterIDs* ids,
                     std::vector<std::string>* messages, CQueryResultQueue* queue);
    virtual ~CDBConverterBase();
    CDBConverterBase(const CDBConverterBase&) = delete;
    CDBConverterBase& operator=(const CDBConverterBase&) = delete;

    virtual int Convert() = 0;
    virtual int Prepare() = 0;
    virtual void Finish() = 0;
    // The folder roots of the old catalog.
    virtual int GetFolderRootList(CDBFolderRootList& roots) { (void)roots; return DB_NOT_IMPLEMENTED; }

    bool KitReady() const { return kitReady_ != 0; }
    // Opens a file of the old catalog's folder in the converter's context:
    // 1017 when the file is not there, 1024 when it cannot be opened.
    int OpenOldTable(const std::string& fileName, std::unique_ptr<xbase::Data4>& table);
    // The keyword a path "A|B|C" names (characters a keyword cannot hold
    // become underscores), made where missing; 0 for a path of "|" only.
    int GetKeywordIDFromPath(const std::string& path, std::int64_t& id);
    // The legacy lookup list "Keyword" becomes keywords: its items' texts
    // name keywords, the assets that held an item get its keyword, and the
    // items go. 1017 when there is no such list.
    int ConvertKeywordLookupList();
    // Re-encodes the texts of an open catalog table as UTF-8, in place or,
    // for a table open read-only, through a rebuilt copy.
    int ConvertTableTextToUTF8(CDBTableBase* table);
    // One field of an old record into a new one, by the old field's type.
    static void CopyFieldValue(xbase::Field4& source, xbase::Field4& target);
    // 1 and -1 as stored, anything else 0; "T" 1, "F" -1.
    static int ReadLogical(xbase::Field4& field);
    static int ReadLogicalText(xbase::Field4& field);
    // The kit's day number and milliseconds as calendar parts (blank parts
    // give zeros; the day of the week is 0).
    static void ReadDateTime(sys::SYSTEMTIME& out, xbase::Field4& field);

protected:
    xbase::Code4 code4_;
    std::int16_t kitReady_ = 0;
    std::string oldFolder_;  // ends in a separator
    CDBInterfaceContext* core_;
    std::string source_;
    CDBConverterIDs* ids_;
    CQueryResultQueue* queue_;
    std::int32_t hasQueue_;
    std::vector<std::string>* messages_;
};

// Text of a catalog written on another system: kept when it is UTF-8,
// otherwise read as Windows-1252.
std::string LegacyTextToUtf8(const std::string& text);

// Splits a text at blanks, tabs and line ends (at most 512 tokens).
class CKeywordParser {
public:
    explicit CKeywordParser(std::string text) : text_(std::move(text)) {}
    virtual ~CKeywordParser() = default;
    void Parse();
    const char* GetFirst();
    const char* GetNext();

private:
    static constexpr int kMaxTokens = 512;
    std::int32_t cursor_ = 0;
    std::string text_;
    std::vector<std::string> tokens_;
};

// The converter of a conversion kind, made by the converters that have
// registered. forListing asks for the one that lists the old catalog's
// roots (kinds share readers there).
struct CDBConverterRequest {
    int Kind = 0;
    bool ForListing = false;
    CDBInterfaceContext* Core = nullptr;
    std::string Source, Second;
    CDBConverterIDs* IDs = nullptr;
    std::vector<std::string>* Messages = nullptr;
    CQueryResultQueue* Queue = nullptr;
};
using CDBConverterFactory = std::function<std::unique_ptr<CDBConverterBase>(const CDBConverterRequest&)>;
void RegisterConverterFactory(CDBConverterFactory factory);
// Null when no registered converter takes the kind.
std::unique_ptr<CDBConverterBase> MakeConverter(const CDBConverterRequest& request);

}  // namespace cat
