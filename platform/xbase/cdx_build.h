// Writing compact index files whole: every tag's entries, in (key, record)
// order, laid out bottom-up (full leaf pages left to right, then each interior
// level over the one below), behind the tag directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/cdx_file.h"

namespace xbase {

// Builds the whole file image. binaryKeys[i]: tag i pads keys with NUL (not blanks).
std::string cdxBuild(const std::vector<const CdxTagImage*>& tags, const std::vector<bool>& binaryKeys,
                     std::uint32_t recCount, std::uint64_t generation);

// A tag's keys as a build makes them: laid end to end (keyLen bytes each)
// with their records, and the order that sorts them by (key, record).
struct CdxTagKeys : CdxTagDescription {
    std::string keys;
    std::vector<std::uint32_t> recs;
    std::vector<std::uint32_t> order;
};

// Writes a new index file tag by tag into a locked temporary beside the old
// one (no tag's pages are kept in memory after it is written), then the
// directory and header, and puts it in place (fsync, rename, folder sync).
class CdxFileWriter {
public:
    CdxFileWriter();
    ~CdxFileWriter();  // a file not finished is removed
    CdxFileWriter(const CdxFileWriter&) = delete;
    CdxFileWriter& operator=(const CdxFileWriter&) = delete;

    // names: every tag the file will hold (sizes the directory). 0 or e4write.
    int begin(const std::string& path, const std::vector<std::string>& names);
    // Appends a tag (its name one of those given to begin). 0 or e4write.
    int add(const CdxTagKeys& tag);
    // 0 or e4write; the file then replaces the old one.
    int finish(std::uint32_t recCount, std::uint64_t generation);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace xbase
