// The 7-Zip header check the archive reader runs before libarchive: sound
// archives pass (and libarchive then reads them), headers that declare more
// than their bytes hold, point past the file's end, are cut short or need
// decoders beyond the limits are refused before libarchive allocates for them.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/plugins/abi/archive_abi.h"
#include "platform/plugins/archive/archive_reader.h"
#include "platform/plugins/archive/seven_zip_check.h"
#include "platform/system/testing/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Header bytes in the format's encoding.
struct Out {
    Bytes b;
    Out& Raw(std::initializer_list<int> bytes) {
        for (int v : bytes) b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Out& Raw(const Bytes& bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A number: as many bytes follow the first as it has leading one bits.
    Out& N(std::uint64_t v) {
        int extra = 0;
        while (extra < 8 && v >> (7 * (extra + 1)) != 0) ++extra;
        const unsigned high = extra < 8 ? static_cast<unsigned>(v >> (8 * extra)) : 0;
        b.push_back(static_cast<std::uint8_t>((0xFF00 >> extra) | high));
        for (int i = 0; i < extra; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    // A name property: UTF-16 names of ASCII text.
    Out& Names(const std::vector<std::string>& names) {
        Out text;
        text.Raw({0});  // not kept outside the header
        for (const std::string& n : names) {
            for (char ch : n) text.Raw({ch, 0});
            text.Raw({0, 0});
        }
        return Raw({0x11}).N(text.b.size()).Raw(text.b);
    }
};

void PutLe(Bytes& b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An archive: the start header, the packed data, then the header. The
// start header's offsets are taken from the parts unless given.
Bytes Archive(const Bytes& packed, const Bytes& header, std::int64_t offset = -1, std::int64_t size = -1) {
    Bytes a = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
    a.resize(32);
    PutLe(a, 12, offset < 0 ? packed.size() : static_cast<std::uint64_t>(offset), 8);
    PutLe(a, 20, size < 0 ? header.size() : static_cast<std::uint64_t>(size), 8);
    PutLe(a, 28, crc32(0, header.data(), static_cast<uInt>(header.size())), 4);
    PutLe(a, 8, crc32(0, a.data() + 12, 20), 4);
    a.insert(a.end(), packed.begin(), packed.end());
    a.insert(a.end(), header.begin(), header.end());
    return a;
}

// The parts of a header with one folder of one coder and one stored file;
// each case changes what it tests.
struct Layout {
    std::uint64_t packStreams = 1, packSize = 5;
    std::uint64_t folders = 1;
    Bytes coder = {0x01, 0x00};  // flags (id size 1), id: stored
    std::uint64_t unpackSize = 5;
    std::uint64_t files = 1;
    std::vector<std::string> names = {"a.txt"};
    Bytes fileProperties;  // more properties of the file list
};

const Bytes kData = {'h', 'e', 'l', 'l', 'o'};

Bytes Header(const Layout& l) {
    Out h;
    h.Raw({0x01, 0x04});                                                // header, main streams
    h.Raw({0x06}).N(0).N(l.packStreams).Raw({0x09}).N(l.packSize).Raw({0x00});  // packed streams
    h.Raw({0x07, 0x0B}).N(l.folders).Raw({0x00, 0x01}).Raw(l.coder);    // one folder of one coder
    h.Raw({0x0C}).N(l.unpackSize).Raw({0x00});                          // its size
    h.Raw({0x08, 0x00, 0x00});                                          // one stream a folder; end of streams
    h.Raw({0x05}).N(l.files);
    if (!l.names.empty()) h.Names(l.names);
    h.Raw(l.fileProperties).Raw({0x00, 0x00});  // end of the file list, end of the header
    return h.b;
}

Bytes Plain(const Layout& l) { return Archive(kData, Header(l)); }

// LZMA-compresses `data` as a raw stream; `props` gets its five property bytes.
Bytes Lzma(const Bytes& data, Bytes* props) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    options.dict_size = 1 << 16;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    props->resize(5);
    EXPECT_EQ(lzma_properties_encode(filters, props->data()), LZMA_OK);
    Bytes out(data.size() + 1024);
    std::size_t used = 0;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(), &used, out.size()), LZMA_OK);
    out.resize(used);
    return out;
}

// An archive whose header is stored compressed: `inner` (a whole header)
// LZMA-packed behind the file data, described by an encoded header that
// declares it `declared` bytes long (its real size unless given).
Bytes Encoded(const Bytes& inner, std::int64_t declared = -1) {
    Bytes props;
    const Bytes packed = Lzma(inner, &props);
    Out h;
    h.Raw({0x17, 0x06}).N(kData.size()).N(1).Raw({0x09}).N(packed.size()).Raw({0x00});
    h.Raw({0x07, 0x0B, 0x01, 0x00, 0x01, 0x23, 0x03, 0x01, 0x01, 0x05}).Raw(props);
    h.Raw({0x0C}).N(declared < 0 ? inner.size() : static_cast<std::uint64_t>(declared)).Raw({0x00, 0x00});
    Bytes body = kData;
    body.insert(body.end(), packed.begin(), packed.end());
    return Archive(body, h.b);
}

// The coder bytes of LZMA with the given dictionary size.
Bytes LzmaCoder(std::uint32_t dictionary) {
    return {0x23, 0x03, 0x01, 0x01, 0x05, 0x5D, static_cast<std::uint8_t>(dictionary), static_cast<std::uint8_t>(dictionary >> 8),
            static_cast<std::uint8_t>(dictionary >> 16), static_cast<std::uint8_t>(dictionary >> 24)};
}

// A folder of BCJ2 fed by three LZMA coders, laid out as 7-Zip writes it:
// coder 3 is BCJ2, its main input the output of coder 2, its call and jump
// streams the outputs of coders 1 and 0; `side` is their declared size.
Bytes Bcj2Header(std::uint64_t side) {
    Out h;
    h.Raw({0x01, 0x04, 0x06}).N(0).N(4).Raw({0x09, 0x01, 0x01, 0x01, 0x02, 0x00});
    h.Raw({0x07, 0x0B, 0x01, 0x00, 0x04}).Raw(LzmaCoder(1 << 16)).Raw(LzmaCoder(1 << 16)).Raw(LzmaCoder(1 << 16));
    h.Raw({0x14, 0x03, 0x03, 0x01, 0x1B, 0x04, 0x01});       // BCJ2: four in, one out
    h.Raw({0x05, 0x00, 0x04, 0x01, 0x03, 0x02});             // bind pairs (in, out)
    h.Raw({0x02, 0x06, 0x01, 0x00});                         // the packed streams
    h.Raw({0x0C}).N(side).N(side).N(5).N(5).Raw({0x00});     // out-stream sizes
    h.Raw({0x08, 0x00, 0x00, 0x05, 0x01}).Names({"a.exe"}).Raw({0x00, 0x00});
    return h.b;
}

int Check(const Bytes& b) { return apla::CheckSevenZip(apla::MemoryBytes(b.data(), b.size())); }

TEST(SevenZipCheck, SoundHeadersPassAndAreReadBack) {
    const Bytes plain = Plain({});
    EXPECT_EQ(Check(plain), 0);
    std::vector<apla::Member> members;
    EXPECT_EQ(apla::ListMemory(plain.data(), plain.size(), apla::Format::SevenZip, &members).code, 0);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].path, "a.txt");
    EXPECT_EQ(members[0].size, 5u);

    const Bytes encoded = Encoded(Header({}));
    EXPECT_EQ(Check(encoded), 0);
    EXPECT_EQ(apla::ListMemory(encoded.data(), encoded.size(), apla::Format::SevenZip, &members).code, 0);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].path, "a.txt");

    // Whatever libarchive's own writer makes: stored headers, and headers
    // compressed with LZMA or LZMA2; empty archives.
    for (const char* compression : {"store", "deflate", "bzip2", "lzma1", "lzma2", "ppmd"}) {
        for (int count : {0, 1, 40}) {
            std::vector<char> buffer(1 << 20);
            size_t used = 0;
            archive* a = archive_write_new();
            archive_write_set_format_7zip(a);
            archive_write_set_format_option(a, "7zip", "compression", compression);
            ASSERT_EQ(archive_write_open_memory(a, buffer.data(), buffer.size(), &used), ARCHIVE_OK);
            for (int i = 0; i < count; ++i) {
                archive_entry* e = archive_entry_new();
                const std::string name = i % 5 ? "photos/p" + std::to_string(i) + ".jpg" : "folder" + std::to_string(i);
                archive_entry_set_pathname(e, name.c_str());
                archive_entry_set_filetype(e, i % 5 ? AE_IFREG : AE_IFDIR);
                archive_entry_set_perm(e, 0644);
                const std::string content(i % 3 ? 100 * i : 0, static_cast<char>('a' + i % 26));
                if (i % 5) archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
                archive_write_header(a, e);
                if (i % 5) archive_write_data(a, content.data(), content.size());
                archive_entry_free(e);
            }
            archive_write_close(a);
            archive_write_free(a);
            SCOPED_TRACE(std::string(compression) + ", " + std::to_string(count) + " members");
            EXPECT_EQ(apla::CheckSevenZip(apla::MemoryBytes(buffer.data(), used)), 0);
            EXPECT_EQ(apla::ListMemory(buffer.data(), used, apla::Format::SevenZip, &members).code, 0);
            EXPECT_EQ(members.size(), static_cast<std::size_t>(count));
        }
    }
}

TEST(SevenZipCheck, HeadersThatDeclareMoreThanTheirBytesAreRefused) {
    const auto with = [](auto change) {
        Layout l;
        change(l);
        return Plain(l);
    };
    const Bytes whole = Header({});
    struct Case {
        const char* what;
        Bytes archive;
        int code;
    } const cases[] = {
        // Counts: each one would size a table before its bytes are read.
        {"64 million folders", with([](Layout& l) { l.folders = 64487167; }), apl::kAmErrCorrupt},
        {"a million packed streams", with([](Layout& l) { l.packStreams = 1000000; }), apl::kAmErrCorrupt},
        {"a million files with one name", with([](Layout& l) { l.files = 1000000; }), apl::kAmErrCorrupt},
        {"two files, one name", with([](Layout& l) { l.files = 2; }), apl::kAmErrCorrupt},
        {"files without names", with([](Layout& l) { l.names.clear(); }), apl::kAmErrCorrupt},
        {"more files with data than streams",
         with([](Layout& l) {
             l.files = 2;
             l.names = {"a", "b"};
         }),
         apl::kAmErrCorrupt},
        {"a coder with 200 property bytes",
         with([](Layout& l) {
             l.coder = {0x21, 0x00, 0x80, 0xC8};
             l.coder.resize(l.coder.size() + 200, 0);
         }),
         apl::kAmErrCorrupt},
        {"a time property longer than its times",
         with([](Layout& l) { l.fileProperties = {0x14, 0x0B, 0x01, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }),
         apl::kAmErrCorrupt},
        {"attributes the reader would read past",
         with([](Layout& l) { l.fileProperties = {0x15, 0x06, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}; }), apl::kAmErrCorrupt},
        {"names kept outside the header",
         with([](Layout& l) {
             l.names.clear();
             l.fileProperties = {0x11, 0x02, 0x01, 0x00};
         }),
         apl::kAmErrCorrupt},
        // Offsets and sizes past the bytes present.
        {"the header past the end", Archive(kData, whole, 1000), apl::kAmErrCorrupt},
        {"the header longer than the file", Archive(kData, whole, -1, 1 << 30), apl::kAmErrCorrupt},
        {"a header size of 2^62", Archive(kData, whole, -1, std::int64_t{1} << 62), apl::kAmErrCorrupt},
        {"a packed stream running into the header", with([](Layout& l) { l.packSize = 6; }), apl::kAmErrCorrupt},
        // Cut short.
        {"the header cut short", Archive(kData, Bytes(whole.begin(), whole.begin() + 20), -1, whole.size()),
         apl::kAmErrCorrupt},
        {"the header ending mid-way", Archive(kData, Bytes(whole.begin(), whole.end() - 2)), apl::kAmErrCorrupt},
        {"a start header cut short", Bytes{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4, 1, 2, 3}, apl::kAmErrCorrupt},
        // Compressed headers: their declared size, their decoded counts.
        {"a compressed header declaring 2 TB", Encoded(whole, std::int64_t{2} << 40), apl::kAmErrCorrupt},
        {"a compressed header declaring more than it holds", Encoded(whole, static_cast<std::int64_t>(whole.size()) + 1),
         apl::kAmErrCorrupt},
        {"a compressed header declaring 64 million folders",
         Encoded(Header([] {
             Layout l;
             l.folders = 64487167;
             return l;
         }())),
         apl::kAmErrCorrupt},
        // Decoders beyond the limits.
        {"an LZMA dictionary of 1 GB", with([](Layout& l) { l.coder = LzmaCoder(1u << 30); }), apl::kAmErrTooLarge},
        {"a PPMd model of 1 GB", with([](Layout& l) { l.coder = {0x23, 0x03, 0x04, 0x01, 0x05, 6, 0, 0, 0, 0x40}; }),
         apl::kAmErrTooLarge},
        {"BCJ2 call and jump streams of 12 GB", Archive(Bytes(5, 0), Bcj2Header(std::uint64_t{12} << 30)),
         apl::kAmErrTooLarge},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(c.archive), c.code) << c.what;
        std::vector<apla::Member> members;
        EXPECT_EQ(apla::ListMemory(c.archive.data(), c.archive.size(), apla::Format::SevenZip, &members).code, c.code)
            << c.what;
    }
    // The sound variants of the last cases pass.
    EXPECT_EQ(Check(with([](Layout& l) { l.coder = LzmaCoder(64u << 20); })), 0);
    EXPECT_EQ(Check(Archive(Bytes(5, 0), Bcj2Header(1000))), 0);
}

TEST(SevenZipCheck, SelfExtractingProgramsAndFilesOnDisk) {
    // An archive inside a program, where libarchive looks for it.
    Bytes program = {0x7F, 'E', 'L', 'F'};
    program.resize(0x27000 + 100, 0);
    const Bytes bad = Plain([] {
        Layout l;
        l.folders = 64487167;
        return l;
    }());
    Bytes withBad = program;
    withBad.insert(withBad.end(), bad.begin(), bad.end());
    EXPECT_EQ(Check(withBad), apl::kAmErrCorrupt);
    Bytes withGood = program;
    const Bytes good = Plain({});
    withGood.insert(withGood.end(), good.begin(), good.end());
    EXPECT_EQ(Check(withGood), 0);
    EXPECT_EQ(Check(program), 0);  // no archive in it at all

    // A file is checked by what it holds, whatever its name.
    const sys::testing::TempDir dir("sevenzip");
    const std::string path = (dir / "photos.zip").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
    std::vector<apla::Member> members;
    EXPECT_EQ(apla::ListFile(path, "", &members).code, apl::kAmErrCorrupt);
    EXPECT_EQ(apla::ExtractMember(path, "", 0, dir.string(), nullptr), apl::kAmErrCorrupt);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    EXPECT_EQ(apla::ListFile(path, "", &members).code, 0);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(apla::ExtractMember(path, "", 0, dir.string(), nullptr), 0);
    std::ifstream extracted(dir / "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(extracted), {}), "hello");
}

}  // namespace
