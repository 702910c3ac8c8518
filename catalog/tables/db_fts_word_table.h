// The full-text word index: "FTSWordTable" keeps each distinct word once,
// "JoinAssetFTSWordTable" joins words to the assets and fields they come from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/engine/db_records.h"
#include "catalog/tables/db_table_set.h"

namespace cat {

// Full-text field ids of the asset's own texts.
inline constexpr std::int64_t FTS_FIELD_CAPTION = 15;
inline constexpr std::int64_t FTS_FIELD_AUTHOR = 17;
inline constexpr std::int64_t FTS_FIELD_NOTES = 18;
inline constexpr std::int64_t FTS_FIELD_LABEL = 389;

// Width of a word key in bytes.
inline constexpr int FTS_WORD_KEY_LEN = 40;

// Splits a text into words: cut at blanks, "+" and "|", trim punctuation of
// the word trim set from both ends, keep every non-empty word in text order.
void CreateFTSWordList(const std::string& text, std::vector<std::string>& words);
// The text without the characters of the word trim set at either end.
std::string FTSTrimWord(std::string_view text);
// The key of a word: lower-cased UTF-8, blank-padded or cut to 40 bytes.
std::string FTSWordKey(const std::string& word);

class CDBJoinAssetFTSSearchWordTable;

class CDBFTSSearchWordTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "FTSWordTable"; }
    const char* IDFieldName() const override { return "FTSWORD_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // 1016 when the word is already there.
    int AddRecord(CDBFTSSearchWordRec& rec);
    int GetSearchWordID(const std::string& word, std::int64_t& id);
    int GetAllWordIDs(CDBIDVector& ids);
    // 1018 while a join row still carries the word.
    int DeleteRecord(std::int64_t id, CDBJoinAssetFTSSearchWordTable& joins);
};

class CDBJoinAssetFTSSearchWordTable : public CDBCatalogTable {
public:
    using CDBCatalogTable::CDBCatalogTable;
    const char* TableName() const override { return "JoinAssetFTSWordTable"; }
    const char* IDFieldName() const override { return "JAFTS_ID"; }
    void DescribeFields(xbase::Field4info& fields) const override;
    void DescribeIndexTags(xbase::Tag4info& tags) const override;

    // 1016 when the join is already there.
    int AddRecord(CDBJoinAssetFTSSearchWordRec& rec);
    // Adds missing words to the word table and one join per new (asset, word, field).
    int AddJoinRecsByAssetID(std::int64_t assetId, const std::vector<std::string>& words, std::int64_t fieldId,
                             CDBFTSSearchWordTable& wordTable);
    int DoesJoinExist(std::int64_t assetId, std::int64_t wordId, std::int64_t fieldId, int& exists);
    // Removes the asset's joins of the given fields, or all of them for no field.
    int RemoveJoinRecsByAssetID(std::int64_t assetId, const CDBIDVector& fieldIds);
    int FindAssetsByWord(const std::string& word, CDBIDVector& assetIds, CDBFTSSearchWordTable& wordTable);
    int IsWordUsed(std::int64_t wordId, int& used);

    static std::string JoinKey(std::int64_t assetId, std::int64_t wordId, std::int64_t fieldId);
};

}  // namespace cat
