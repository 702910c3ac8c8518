// Writes the seed files of one archive fuzzer: small, valid archives of the
// format in its variants (compressions, encryption, folders, links, long and
// unsafe names, empty members), so that fuzzing starts past the signature and
// inside the member headers and their data. ZIP, 7-Zip and TAR come from
// libarchive's writers; RAR, which nothing here writes, is put together by
// hand in its two generations (stored members). Every seed is read back
// through the plug-in's reader before it is kept.
//
//   fuzz_archive_seeds <zip|sevenzip|tar|rar> <folder>
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/plugins/archive/archive_reader.h"
#include "platform/plugins/fuzz/seed_files.h"

namespace {

using seedfiles::Bytes;

struct Item {
    std::string path;
    std::string content;
    enum Kind { File, Folder, Link } kind = File;
};

// Some text that compresses, some that does not.
std::string Text(std::size_t n, unsigned seed) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i % 3 ? 'a' + (i * seed) % 26 : ' '));
    return s;
}

const std::vector<Item> kMixed = {
    {"photos/", "", Item::Folder},
    {"photos/a.jpg", Text(300, 7), Item::File},
    {"photos/notes.txt", "the notes\n", Item::File},
    {"empty.txt", "", Item::File},
    {"photos/latest", "a.jpg", Item::Link},
    {"../outside.txt", "unsafe", Item::File},
    {"a folder with a rather long name to push past one hundred characters in the old tar header/file.txt",
     "long name", Item::File},
};

// Writes `items` with libarchive; `setup` picks the format, filters and options.
Bytes Write(const std::vector<Item>& items, const std::function<void(archive*)>& setup) {
    archive* a = archive_write_new();
    setup(a);
    std::vector<char> buffer(1 << 20);
    size_t used = 0;
    if (archive_write_open_memory(a, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
        std::fprintf(stderr, "archive: %s\n", archive_error_string(a));
        archive_write_free(a);
        return {};
    }
    for (const Item& item : items) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, item.path.c_str());
        archive_entry_set_mtime(e, 1700000000, 0);
        switch (item.kind) {
            case Item::Folder:
                archive_entry_set_filetype(e, AE_IFDIR);
                archive_entry_set_perm(e, 0755);
                break;
            case Item::Link:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_symlink(e, item.content.c_str());
                archive_entry_set_perm(e, 0777);
                break;
            case Item::File:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_perm(e, 0644);
                archive_entry_set_size(e, static_cast<la_int64_t>(item.content.size()));
                break;
        }
        if (archive_write_header(a, e) == ARCHIVE_OK && item.kind == Item::File)
            archive_write_data(a, item.content.data(), item.content.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
}

std::function<void(archive*)> Zip(const char* options) {
    return [options](archive* a) {
        archive_write_set_format_zip(a);
        if (*options) archive_write_set_options(a, options);
        archive_write_set_passphrase(a, "secret");
    };
}

std::function<void(archive*)> SevenZip(const char* compression) {
    return [compression](archive* a) {
        archive_write_set_format_7zip(a);
        archive_write_set_format_option(a, "7zip", "compression", compression);
    };
}

std::function<void(archive*)> Tar(const char* format, int (*filter)(archive*)) {
    return [format, filter](archive* a) {
        archive_write_set_format_by_name(a, format);
        if (filter) filter(a);
    };
}

// ---- RAR, put together by hand (stored members) ----------------------------------------------

std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
    return static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(n)));
}

void Le(Bytes& b, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// RAR 5: variable-length integers, every header behind its CRC32.
void Vint(Bytes& b, std::uint64_t v) {
    do {
        std::uint8_t byte = v & 0x7F;
        v >>= 7;
        if (v) byte |= 0x80;
        b.push_back(byte);
    } while (v);
}

void Rar5Block(Bytes& out, const Bytes& body, const std::string& data = {}) {
    Bytes sized;
    Vint(sized, body.size());
    sized.insert(sized.end(), body.begin(), body.end());
    Le(out, Crc(sized.data(), sized.size()), 4);
    out.insert(out.end(), sized.begin(), sized.end());
    out.insert(out.end(), data.begin(), data.end());
}

Bytes Rar5(const std::vector<Item>& items) {
    Bytes out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
    Bytes main;
    Vint(main, 1);  // main archive header
    Vint(main, 0);  // header flags
    Vint(main, 0);  // archive flags
    Rar5Block(out, main);
    for (const Item& item : items) {
        if (item.kind == Item::Link) continue;
        const bool folder = item.kind == Item::Folder;
        std::string name = item.path;
        if (folder && !name.empty() && name.back() == '/') name.pop_back();
        Bytes h;
        Vint(h, 2);                    // file header
        Vint(h, 0x0002);               // header flags: a data area follows (empty for a folder)
        Vint(h, item.content.size());
        Vint(h, folder ? 0x0003 : 0x0006);  // a folder or a CRC32; the time
        Vint(h, item.content.size());       // unpacked size
        Vint(h, folder ? 0x10 : 0x20);      // attributes
        Le(h, 1700000000, 4);               // modification time
        if (!folder)
            Le(h, Crc(reinterpret_cast<const std::uint8_t*>(item.content.data()), item.content.size()), 4);
        Vint(h, 0);  // compression: version 0, stored
        Vint(h, 1);  // host: Unix
        Vint(h, name.size());
        h.insert(h.end(), name.begin(), name.end());
        Rar5Block(out, h, folder ? std::string() : item.content);
    }
    Bytes end;
    Vint(end, 5);  // end of archive
    Vint(end, 0);
    Vint(end, 0);
    Rar5Block(out, end);
    return out;
}

// RAR 1.5 to 4: fixed headers behind the low half of a CRC32.
void Rar4Block(Bytes& out, Bytes header, const std::string& data = {}) {
    const std::uint16_t size = static_cast<std::uint16_t>(header.size() + 2);
    header[3] = static_cast<std::uint8_t>(size);
    header[4] = static_cast<std::uint8_t>(size >> 8);
    Le(out, Crc(header.data(), header.size()) & 0xFFFF, 2);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
}

Bytes Rar4(const std::vector<Item>& items) {
    Bytes out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    Rar4Block(out, {0x73, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});  // archive header
    for (const Item& item : items) {
        if (item.kind == Item::Link) continue;
        const bool folder = item.kind == Item::Folder;
        std::string name = item.path;
        if (folder && !name.empty() && name.back() == '/') name.pop_back();
        Bytes h = {0x74};
        Le(h, folder ? 0x80E0 : 0x8000, 2);  // a long block; the folder's dictionary bits
        Le(h, 0, 2);                          // the size, filled in
        Le(h, item.content.size(), 4);        // packed
        Le(h, item.content.size(), 4);        // unpacked
        h.push_back(3);                       // host: Unix
        Le(h, Crc(reinterpret_cast<const std::uint8_t*>(item.content.data()), item.content.size()), 4);
        Le(h, 0x5A210000, 4);  // DOS time
        h.push_back(29);       // version needed
        h.push_back(0x30);     // method: stored
        Le(h, name.size(), 2);
        Le(h, folder ? 0x41ED : 0x81A4, 4);  // Unix mode
        h.insert(h.end(), name.begin(), name.end());
        Rar4Block(out, h, item.content);
    }
    Rar4Block(out, {0x7B, 0x00, 0x40, 0, 0});  // end of archive
    return out;
}

using seedfiles::Seeds;

Seeds SeedsOf(const std::string& format) {
    const std::vector<Item> one = {{"picture.jpg", Text(200, 3), Item::File}};
    if (format == "zip")
        return {{"stored.zip", [=] { return Write(kMixed, Zip("zip:compression=store")); }},
                {"deflate.zip", [=] { return Write(kMixed, Zip("zip:compression=deflate")); }},
                {"zipcrypt.zip", [=] { return Write(one, Zip("zip:encryption=zipcrypt")); }},
                {"aes256.zip", [=] { return Write(one, Zip("zip:encryption=aes256")); }},
                {"zip64.zip", [=] { return Write(one, Zip("zip:zip64")); }}};
    if (format == "sevenzip")
        return {{"copy.7z", [=] { return Write(kMixed, SevenZip("store")); }},
                {"lzma1.7z", [=] { return Write(kMixed, SevenZip("lzma1")); }},
                {"lzma2.7z", [=] { return Write(kMixed, SevenZip("lzma2")); }},
                {"bzip2.7z", [=] { return Write(kMixed, SevenZip("bzip2")); }},
                {"deflate.7z", [=] { return Write(kMixed, SevenZip("deflate")); }},
                {"ppmd.7z", [=] { return Write(one, SevenZip("ppmd")); }}};
    if (format == "tar")
        return {{"ustar.tar", [=] { return Write(kMixed, Tar("ustar", nullptr)); }},
                {"pax.tar", [=] { return Write(kMixed, Tar("pax", nullptr)); }},
                {"gnu.tar", [=] { return Write(kMixed, Tar("gnutar", nullptr)); }},
                {"v7.tar", [=] { return Write(one, Tar("v7tar", nullptr)); }},
                {"pax.tar.gz", [=] { return Write(kMixed, Tar("pax", archive_write_add_filter_gzip)); }},
                {"pax.tar.bz2", [=] { return Write(one, Tar("pax", archive_write_add_filter_bzip2)); }},
                {"pax.tar.xz", [=] { return Write(one, Tar("pax", archive_write_add_filter_xz)); }},
                {"pax.tar.zst", [=] { return Write(one, Tar("pax", archive_write_add_filter_zstd)); }}};
    if (format == "rar")
        return {{"stored5.rar", [=] { return Rar5(kMixed); }}, {"stored4.rar", [=] { return Rar4(kMixed); }}};
    return {};
}

apla::Format FormatOf(const std::string& name) {
    if (name == "zip") return apla::Format::Zip;
    if (name == "sevenzip") return apla::Format::SevenZip;
    if (name == "tar") return apla::Format::Tar;
    return apla::Format::Rar;
}

}  // namespace

int main(int argc, char** argv) {
    // A seed is kept only when the reader lists it whole: one the reader
    // refuses would start the fuzzer at the signature check again.
    return seedfiles::Main(argc, argv, SeedsOf, [&](const char* name, const Bytes& bytes) {
        std::vector<apla::Member> members;
        const apla::ReadResult read = apla::ListMemory(bytes.data(), bytes.size(), FormatOf(argv[1]), &members);
        if (read.code == 0 && !members.empty()) return true;
        std::fprintf(stderr, "seed %s left out: not read back\n", name);
        return false;
    });
}
