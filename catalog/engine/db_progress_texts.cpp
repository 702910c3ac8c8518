#include "catalog/engine/db_progress_texts.h"

#include "catalog/engine/catalog_strings.h"

namespace cat {

namespace {

const char* builtIn(unsigned id) {
    switch (id) {
    case IDS_DB_PROGRESS_PACK: return "Packing %s";
    case IDS_DB_PROGRESS_COMPRESS_MEMO: return "Compressing the memo file of %s";
    case IDS_DB_PROGRESS_REINDEX: return "Rebuilding the index of %s";
    case IDS_DB_PROGRESS_COPY: return "Copying %s";
    case IDS_DB_PROGRESS_IMPORT: return "Importing %s";
    case IDS_DB_PROGRESS_REFILL: return "Refilling %s";
    case IDS_DB_PROGRESS_IMPORT_RECORDS: return "Importing the records of %s";
    case IDS_DB_STEP_DONE: return "Done";
    case IDS_DB_STEP_EXPORT_KEYWORDS: return "Exporting keywords";
    case IDS_DB_STEP_EXPORT_CATEGORIES: return "Exporting categories";
    case IDS_DB_STEP_IMPORT_KEYWORDS: return "Importing keywords";
    case IDS_DB_STEP_IMPORT_CATEGORIES: return "Importing categories";
    case IDS_DB_STEP_COMPACT_THUMBNAILS: return "Compacting thumbnails";
    case IDS_DB_STEP_EXPORT_ASSETS: return "Exporting assets";
    case IDS_DB_STEP_IMPORT_ASSETS: return "Importing assets";
    case IDS_DB_STEP_IMPORT_FOLDER_ROOTS: return "Importing folder roots";
    case IDS_DB_STEP_REMOVE_UNUSED_WORDS: return "Removing unused search words";
    default: return nullptr;
    }
}

}  // namespace

std::string TableProgressText(unsigned id, const std::string& table) {
    std::string text = LoadCatalogString(id);
    if (text.empty()) {
        const char* own = builtIn(id);
        if (!own) return {};
        text = own;
    }
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, table);
    return text;
}

std::string StepText(unsigned id) { return TableProgressText(id, std::string()); }

std::string TableStepText(int step, unsigned id, const std::string& table) {
    return std::to_string(step) + "," + TableProgressText(id, table);
}

}  // namespace cat
