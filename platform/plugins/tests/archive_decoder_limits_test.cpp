// The memory the archive reader's decoders may take: an xz-compressed TAR
// whose block header asks for a dictionary beyond the limit is refused as too
// large before the dictionary is allocated; sound ones are read. ZIP members
// in LZMA or xz, which libarchive decodes with any dictionary their data
// declares, are refused.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/plugins/abi/archive_abi.h"
#include "platform/plugins/archive/archive_reader.h"
#include "platform/system/testing/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Tar(const std::string& name, const std::string& content) {
    std::vector<char> buffer(1 << 16);
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    EXPECT_EQ(archive_write_open_memory(a, buffer.data(), buffer.size(), &used), ARCHIVE_OK);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
}

// `data` as an xz stream of one block whose LZMA2 dictionary byte declares
// `dictionary` (40: 4 GB); the block header's CRC follows the change, so
// only the size the decoder must allocate differs.
Bytes Xz(const Bytes& data, std::uint8_t dictionary) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    options.dict_size = 1 << 16;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    Bytes out(data.size() + 4096);
    std::size_t used = 0;
    EXPECT_EQ(lzma_stream_buffer_encode(filters, LZMA_CHECK_CRC32, nullptr, data.data(), data.size(), out.data(), &used,
                                        out.size()),
              LZMA_OK);
    out.resize(used);
    // The block header follows the 12-byte stream header: its size, then the
    // filter flags (LZMA2's id 0x21, one property byte), its CRC32 last.
    const std::size_t header = 12, size = (out[header] + 1u) * 4u;
    for (std::size_t i = header + 2; i + 2 < header + size; ++i) {
        if (out[i] == 0x21 && out[i + 1] == 0x01) {
            out[i + 2] = dictionary;
            break;
        }
    }
    const std::uint32_t crc = lzma_crc32(out.data() + header, size - 4, 0);
    std::memcpy(out.data() + header + size - 4, &crc, 4);
    return out;
}

TEST(ArchiveDecoderLimits, XzDictionariesBeyondTheLimitAreRefusedBeforeTheyAreAllocated) {
    const std::string content(5000, 'x');
    const Bytes tar = Tar("photo.jpg", content);
    struct Case {
        const char* what;
        Bytes file;
        int code;
    } const cases[] = {
        {"a 64 KB dictionary", Xz(tar, 0x08), 0},
        {"a 64 MB dictionary", Xz(tar, 28), 0},
        {"a 1 GB dictionary", Xz(tar, 36), apl::kAmErrTooLarge},
        {"a 4 GB dictionary", Xz(tar, 40), apl::kAmErrTooLarge},
    };
    const sys::testing::TempDir dir("xzlimits");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<apla::Member> members;
        EXPECT_EQ(apla::ListMemory(c.file.data(), c.file.size(), apla::Format::Tar, &members).code, c.code);
        const std::string path = (dir / "photos.tar.xz").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        EXPECT_EQ(apla::ListFile(path, "", &members).code, c.code);
        EXPECT_EQ(apla::ExtractMember(path, "", 0, dir.string(), nullptr), c.code);
        if (c.code == 0) {
            ASSERT_EQ(members.size(), 1u);
            EXPECT_EQ(members[0].path, "photo.jpg");
            std::ifstream extracted(dir / "photo.jpg", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(extracted), {}), content);
        }
    }
    // A damaged stream is damaged, not too large.
    Bytes damaged = Xz(tar, 0x08);
    damaged[damaged.size() / 2] ^= 0x55;
    std::vector<apla::Member> members;
    const int code = apla::ListMemory(damaged.data(), damaged.size(), apla::Format::Tar, &members).code;
    EXPECT_TRUE(code == apl::kAmErrCorrupt || code == apl::kAmErrNotArchive) << code;
}

void Le(Bytes& b, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A ZIP of one member "a.txt" whose data, `payload`, is compressed with `method`.
Bytes Zip(std::uint16_t method, const Bytes& payload, std::uint32_t size) {
    const std::string name = "a.txt";
    auto fields = [&](Bytes& b) {
        Le(b, 63, 2);      // version needed
        Le(b, 0, 2);       // flags
        Le(b, method, 2);  // method
        Le(b, 0, 4);       // time and date
        Le(b, 0, 4);       // CRC
        Le(b, payload.size(), 4);
        Le(b, size, 4);
        Le(b, name.size(), 2);
        Le(b, 0, 2);  // extra
    };
    Bytes zip;
    Le(zip, 0x04034b50, 4);
    fields(zip);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), payload.begin(), payload.end());
    const std::size_t directory = zip.size();
    Le(zip, 0x02014b50, 4);
    Le(zip, 63, 2);  // version made by
    fields(zip);
    Le(zip, 0, 2);   // comment
    Le(zip, 0, 2);   // disk
    Le(zip, 0, 2);   // internal attributes
    Le(zip, 0, 4);   // external attributes
    Le(zip, 0, 4);   // local header offset
    zip.insert(zip.end(), name.begin(), name.end());
    const std::size_t directorySize = zip.size() - directory;
    Le(zip, 0x06054b50, 4);
    Le(zip, 0, 4);
    Le(zip, 1, 2);
    Le(zip, 1, 2);
    Le(zip, directorySize, 4);
    Le(zip, directory, 4);
    Le(zip, 0, 2);
    return zip;
}

TEST(ArchiveDecoderLimits, ZipMembersInLzmaOrXzAreRefused) {
    const Bytes text(100, 'x');
    // LZMA in ZIP: a version, the property size and the properties (a 4 GB
    // dictionary here) before the stream.
    const Bytes lzma = {9, 20, 5, 0, 0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
    const Bytes stored = Zip(0, text, 100);
    struct Case {
        const char* what;
        Bytes file;
        int code;
    } const cases[] = {
        {"stored", stored, 0},
        {"LZMA", Zip(14, lzma, 100), apl::kAmErrTooLarge},
        {"xz", Zip(95, Xz(text, 0x08), 100), apl::kAmErrTooLarge},
    };
    for (const Case& c : cases) {
        std::vector<apla::Member> members;
        EXPECT_EQ(apla::ListMemory(c.file.data(), c.file.size(), apla::Format::Zip, &members).code, c.code) << c.what;
    }
}

}  // namespace
