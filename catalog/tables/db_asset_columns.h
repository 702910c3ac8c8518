// The fixed Asset columns that asset records carry: their bit of the asset
// field mask, their name, how each is stored and read, and the record member
// that holds it. Shared by the record writes and the readers.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "catalog/engine/db_records.h"

namespace cat::asset_columns {

enum class Kind {
    Id,      // 64-bit number
    Int,     // 32-bit integer
    Flag,    // one-byte flag, stored sign-extended (255 is stored as -1)
    Tagged,  // stored 1 or 0; held 1 or 255
    Size,    // file size, a whole number kept in a double
    Time,    // date-time
    Text,    // character text, UTF-8
    Memo,    // memo text, UTF-8
};

using IntMember = int CDBAssetRec::*;
using IdMember = std::int64_t CDBAssetRec::*;
using TimeMember = CDBTimestamp CDBAssetRec::*;
using TextMember = std::string CDBAssetRec::*;

struct Column {
    int bit;
    const char* name;
    Kind kind;
    std::variant<IntMember, IdMember, TimeMember, TextMember> member;
    std::uint64_t mask() const { return 1ull << bit; }
};

// In the order of the table's fields.
inline const Column kColumns[] = {
    {2, "NAME", Kind::Text, &CDBAssetRec::NAME},
    {1, "FOLDER_ID", Kind::Id, &CDBAssetRec::FOLDER_ID},
    {0, "FILE_TP_ID", Kind::Id, &CDBAssetRec::FILE_TP_ID},
    {16, "SIZE", Kind::Size, &CDBAssetRec::SIZE},
    {17, "WIDTH", Kind::Int, &CDBAssetRec::WIDTH},
    {18, "HEIGHT", Kind::Int, &CDBAssetRec::HEIGHT},
    {19, "BPP", Kind::Int, &CDBAssetRec::BPP},
    {21, "IMAGE_TYPE", Kind::Id, &CDBAssetRec::IMAGE_TYPE},
    {20, "NUM_PAGES", Kind::Int, &CDBAssetRec::NUM_PAGES},
    {5, "ISREADONLY", Kind::Flag, &CDBAssetRec::ISREADONLY},
    {6, "ISHIDDEN", Kind::Flag, &CDBAssetRec::ISHIDDEN},
    {7, "HASASAUDIO", Kind::Flag, &CDBAssetRec::HASASAUDIO},
    {8, "HASEMCPROF", Kind::Flag, &CDBAssetRec::HASEMCPROF},
    {26, "HASEXIFSCN", Kind::Flag, &CDBAssetRec::HASEXIFSCN},
    {4, "SORT_ORDER", Kind::Int, &CDBAssetRec::SORT_ORDER},
    {22, "CAPTION", Kind::Memo, &CDBAssetRec::CAPTION},
    {25, "RATING", Kind::Int, &CDBAssetRec::RATING},
    {24, "NOTES", Kind::Memo, &CDBAssetRec::NOTES},
    {23, "AUTHOR", Kind::Memo, &CDBAssetRec::AUTHOR},
    {10, "FTMODIFIED", Kind::Time, &CDBAssetRec::FTMODIFIED},
    {11, "FTCREATED", Kind::Time, &CDBAssetRec::FTCREATED},
    {12, "FTACCESSED", Kind::Time, &CDBAssetRec::FTACCESSED},
    {13, "QELDATE", Kind::Time, &CDBAssetRec::QELDATE},
    {14, "EXIFDATE", Kind::Time, &CDBAssetRec::EXIFDATE},
    {15, "LMTSCNCMPL", Kind::Time, &CDBAssetRec::LMTSCNCMPL},
    {31, "RECCREDATE", Kind::Time, &CDBAssetRec::RECCREDATE},
    {3, "CRC", Kind::Int, &CDBAssetRec::CRC},
    {9, "ATTRS", Kind::Int, &CDBAssetRec::ATTRS},
    {34, "RPP", Kind::Memo, &CDBAssetRec::RPP},
    {33, "RAWDATE", Kind::Time, &CDBAssetRec::RAWDATE},
    {35, "RPPUSED", Kind::Flag, &CDBAssetRec::RPPUSED},
    {36, "ISTHMBROT", Kind::Flag, &CDBAssetRec::ISTHMBROT},
    {32, "TAGGED", Kind::Tagged, &CDBAssetRec::TAGGED},
    {57, "RSVDBOOL1", Kind::Flag, &CDBAssetRec::RSVDBOOL1},
    {58, "RSVDBOOL2", Kind::Flag, &CDBAssetRec::RSVDBOOL2},
    {59, "RSVDBOOL3", Kind::Flag, &CDBAssetRec::RSVDBOOL3},
    {60, "RSVDMEMO1", Kind::Memo, &CDBAssetRec::RSVDMEMO1},
    {61, "RSVDINT1", Kind::Int, &CDBAssetRec::RSVDINT1},
    {62, "RSVDINT2", Kind::Int, &CDBAssetRec::RSVDINT2},
    {63, "RSVDINT3", Kind::Int, &CDBAssetRec::RSVDINT3},
    {37, "QELDBUPOFF", Kind::Flag, &CDBAssetRec::QELDBUPOFF},
    {38, "HASQELDBSC", Kind::Flag, &CDBAssetRec::HASQELDBSC},
    {39, "IMGEDITED", Kind::Flag, &CDBAssetRec::IMGEDITED},
    {40, "DEVELOPED", Kind::Flag, &CDBAssetRec::DEVELOPED},
    {41, "QELONLINE", Kind::Flag, &CDBAssetRec::QELONLINE},
    {42, "QELDBLMT", Kind::Time, &CDBAssetRec::QELDBLMT},
    {43, "MDDIRTY", Kind::Id, &CDBAssetRec::MDDIRTY},
    {44, "LABEL", Kind::Memo, &CDBAssetRec::LABEL},
    {47, "GEOLUNDONE", Kind::Flag, &CDBAssetRec::GEOLUNDONE},
    {48, "SNAPSHOTS", Kind::Memo, &CDBAssetRec::SNAPSHOTS},
    {49, "ISORPHAN", Kind::Flag, &CDBAssetRec::ISORPHAN},
    {50, "ISREMOTE", Kind::Flag, &CDBAssetRec::ISREMOTE},
    {51, "LMTFACESCN", Kind::Time, &CDBAssetRec::LMTFACESCN},
    {52, "FACEEBDPD", Kind::Flag, &CDBAssetRec::FACEEBDPD},
};

constexpr std::uint64_t bits(std::initializer_list<int> list) {
    std::uint64_t m = 0;
    for (int b : list) m |= 1ull << b;
    return m;
}
constexpr std::uint64_t range(int first, int last) {
    std::uint64_t m = 0;
    for (int b = first; b <= last; ++b) m |= 1ull << b;
    return m;
}

// Bits a masked write may store: every column but RECCREDATE, which only
// the adds write (always, with the current time).
inline constexpr std::uint64_t kWritable = range(0, 26) | range(32, 44) | range(47, 52) | range(57, 63);
// Bits an edit stores.
inline constexpr std::uint64_t kEditable = range(0, 26) | range(37, 44) | bits({47}) | range(49, 52) | bits({60});
// Columns a direct append copies from the record (besides the id and the two
// stamps of the add).
inline constexpr std::uint64_t kDirect = kWritable & ~bits({58, 59, 61, 62, 63});

// The four texts of the word index, with their field ids.
inline constexpr std::uint64_t kTextBits = bits({22, 23, 24, 44});

// Change-notice bits of the date columns a write stored.
constexpr unsigned NoticeBits(std::uint64_t written) {
    unsigned n = 0;
    if (written & (1ull << 11)) n |= 0x1;  // FTCREATED
    if (written & (1ull << 10)) n |= 0x2;  // FTMODIFIED
    if (written & (1ull << 13)) n |= 0x4;  // QELDATE
    if (written & (1ull << 14)) n |= 0x8;  // EXIFDATE
    return n;
}

}  // namespace cat::asset_columns
