// The container of the layered file: the four-character code "QELC", then
// every page as its bitmap (the binary DIB record) and its XML text, in page
// order. Saving goes through a temporary file that replaces the target only
// when complete; loading refuses truncated or malformed files.
//
// Layout (little-endian): "QELC", uint32 container version (1), uint32 page
// count; per page: uint8 has-bitmap, the DIB record when set, uint32 text
// length, the UTF-8 text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"
#include "common/pimage/layerfile/qelc_page.h"

namespace layerfile {

inline constexpr std::uint32_t kQELCContainerVersion = 1;

struct QELCRawPage {
    CDIBPtr bitmap;    // may be empty
    std::string text;  // may be empty
    // Size of a bitmap whose pixels were checked but not decoded (see
    // keepComposite below); 0 otherwise.
    int skippedWidth = 0;
    int skippedHeight = 0;
};

// true when the whole file was written and replaced the target. Bitmap rows
// go to disk straight from the bitmaps, and the written part is handed to the
// disk while the rest is still being written.
bool WriteQELCFile(const std::filesystem::path& path, const std::vector<QELCRawPage>& pages);
// Reads the container from memory or a file; false on any malformed content
// (pages is then empty). Pixels are decoded straight into each page's bitmap.
// Without keepComposite, the pixels of page 0 (the composite, when that page
// carries text) are checked to be present but not decoded: only its size is
// kept, in skippedWidth / skippedHeight. A page 0 without text is the
// file's only layer and is always decoded.
bool ReadQELCBytes(const std::string& bytes, std::vector<QELCRawPage>* pages, bool keepComposite = true);
bool ReadQELCFile(const std::filesystem::path& path, std::vector<QELCRawPage>* pages, bool keepComposite = true);

struct QELCLoadedPage {
    std::unique_ptr<CQELCFileLayerPage> page;
    CDIBPtr bitmap;
};

struct QELCLoadedDocument {
    std::unique_ptr<CQELCFileRootPage> root;  // null for a file without page text
    CDIBPtr composite;  // empty when its pixels were not decoded
    int width = 0;      // the document size: page 0's bitmap
    int height = 0;
    std::vector<QELCLoadedPage> layers;  // in file order
};

// Reads and checks every page (result codes of qelc_page.h: 0 success,
// 2 too new, 3 unknown page type, 5 / 6 missing or unreadable content;
// 1 when the pages are of the older form without page elements: page 0's
// text has none, or page 0 has no text and further pages follow).
int LoadQELCPages(const std::vector<QELCRawPage>& raw, QELCLoadedDocument* out);

}  // namespace layerfile
