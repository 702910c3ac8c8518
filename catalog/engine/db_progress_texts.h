// Progress texts of the whole-table operations (copy, refill, import, pack,
// memo compression, reindex), by string id, each naming the table.
#pragma once

#include <string>

namespace cat {

inline constexpr unsigned IDS_DB_PROGRESS_PACK = 40004;
inline constexpr unsigned IDS_DB_PROGRESS_COMPRESS_MEMO = 40005;
inline constexpr unsigned IDS_DB_PROGRESS_REINDEX = 40006;
inline constexpr unsigned IDS_DB_PROGRESS_COPY = 40008;
inline constexpr unsigned IDS_DB_PROGRESS_IMPORT = 40010;
inline constexpr unsigned IDS_DB_PROGRESS_REFILL = 40011;
inline constexpr unsigned IDS_DB_PROGRESS_IMPORT_RECORDS = 40126;

// Step texts of the whole-catalog operations.
inline constexpr unsigned IDS_DB_STEP_DONE = 40012;
inline constexpr unsigned IDS_DB_STEP_EXPORT_KEYWORDS = 40132;
inline constexpr unsigned IDS_DB_STEP_EXPORT_CATEGORIES = 40133;
inline constexpr unsigned IDS_DB_STEP_IMPORT_KEYWORDS = 40134;
inline constexpr unsigned IDS_DB_STEP_IMPORT_CATEGORIES = 40135;
inline constexpr unsigned IDS_DB_STEP_COMPACT_THUMBNAILS = 40249;
inline constexpr unsigned IDS_DB_STEP_EXPORT_ASSETS = 40251;
inline constexpr unsigned IDS_DB_STEP_IMPORT_ASSETS = 40252;
inline constexpr unsigned IDS_DB_STEP_IMPORT_FOLDER_ROOTS = 40262;
inline constexpr unsigned IDS_DB_STEP_REMOVE_UNUSED_WORDS = 40457;

// The text of the string id with the table name put in place of its "%s"
// (the name is inserted as it is, never read as a format). The installed
// catalog string lookup is asked first; the built-in English text stands in
// for an id it does not know. Empty for an id that is not a progress text.
std::string TableProgressText(unsigned id, const std::string& table);

// The text of a step of a whole-catalog operation.
std::string StepText(unsigned id);

// "<step>,<text>": the form of the upkeep steps' progress texts.
std::string TableStepText(int step, unsigned id, const std::string& table);

}  // namespace cat
