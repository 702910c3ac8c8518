// The archive plug-in through the host: listing and extracting ZIP, 7-Zip
// and TAR members, never outside the target folder; making, adding to,
// renaming in and deleting from archives.
#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "plugins/am_plug_in.h"
#include "plugins/plugin_text.h"
#include "plugins/tests/plugin_test_env.h"

using namespace plugtest;

namespace {

const std::string kArchivePlugIn = std::string(STANDARD_PLUGIN_DIR) + "/AM_QELArc.apl";

struct Entry {
    std::string path;
    std::string content;
    std::string linkTarget;  // a symbolic link when set
};

// Writes an archive with libarchive itself.
void WriteArchive(const std::string& path, const std::string& format, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_by_name(a, format == "tar.gz" ? "pax" : format.c_str());
    if (format == "tar.gz") archive_write_add_filter_gzip(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        if (!e.linkTarget.empty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.linkTarget.c_str());
            archive_entry_set_perm(entry, 0777);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        }
        archive_write_header(a, entry);
        if (e.linkTarget.empty()) archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// A TAR member of `logical` bytes whose data holds only its first and last
// 512 bytes: the rest is a hole no data of the archive fills.
void WriteSparseTar(const std::string& path, la_int64_t logical) {
    archive* a = archive_write_new();
    archive_write_set_format_pax(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, "holes.bin");
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, logical);
    archive_entry_sparse_add_entry(e, 0, 512);
    archive_entry_sparse_add_entry(e, logical - 512, 512);
    archive_write_header(a, e);
    const std::vector<char> zeros(static_cast<std::size_t>(logical), 'h');
    archive_write_data(a, zeros.data(), zeros.size());
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
}

// A ZIP with the stored member "m.txt" of 100 bytes whose size fields (the
// local header, the data descriptor and the central directory) declare
// `declared` bytes instead.
void WriteZipDeclaring(const std::string& path, std::uint32_t declared) {
    WriteArchive(path, "zip", {{"m.txt", std::string(100, 'x'), ""}});
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    const auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(declared >> (8 * i));
    };
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] != 'P' || bytes[i + 1] != 'K') continue;
        if (bytes[i + 2] == 3 && bytes[i + 3] == 4) put(i + 22);       // local header
        if (bytes[i + 2] == 7 && bytes[i + 3] == 8) put(i + 12);       // data descriptor
        if (bytes[i + 2] == 1 && bytes[i + 3] == 2) put(i + 24);       // central directory
    }
    WriteFile(path, bytes);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and link below `root`.
std::set<std::string> FilesBelow(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (!e.is_directory()) out.insert(std::filesystem::relative(e.path(), root).string());
    return out;
}

class ArchiveTest : public HostFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kArchivePlugIn)) GTEST_SKIP() << "the archive plug-in is not built";
        HostFixture::SetUp();
        std::filesystem::create_symlink(kArchivePlugIn, plugins + "/AM_QELArc.apl");
        Start();
        archiver = PlugInManager().FindArchiverForExtension("zip");
        ASSERT_NE(archiver, nullptr);
    }
    apl::ArchiveHandle Open(const std::string& path) {
        const std::u16string wide = plugtext::ToWide(std::string_view(path));
        const apl::AMP_OpenRequest request{0, wide.c_str(), nullptr, nullptr};
        apl::ArchiveHandle h = nullptr;
        EXPECT_EQ(archiver->OpenArchive(&request, &h), 0);
        return h;
    }
    // Extracts every member into `folder`; the results by member path.
    std::map<std::string, std::int32_t> ExtractAll(apl::ArchiveHandle h, const std::string& folder) {
        std::map<std::string, std::int32_t> results;
        ArchiveInfo listing;
        listing.Clear();
        EXPECT_EQ(archiver->GetArchiveInfo(h, &listing), 0);
        const std::u16string wide = plugtext::ToWide(std::string_view(folder));
        const apl::AMP_ExtractTarget target{0, wide.c_str(), {}};
        for (int i = 0; i < listing.GetCount(); ++i) {
            apl::AMP_FileInfoW member;
            AM_PlugIn::CopyFileInfo(*listing.GetItem(i), &member);
            results[plugtext::ToNarrow(plugtext::FromFixed(member.path, 260))] = archiver->FileDecode(h, &member, &target);
        }
        return results;
    }
    AM_PlugIn* archiver = nullptr;
};

TEST_F(ArchiveTest, MembersClimbingOutOrAbsoluteAreNeverWritten) {
    const std::vector<Entry> entries = {
        {"good.txt", "fine", ""},
        {"sub/deeper/ok.txt", "nested", ""},
        {"../escaped.txt", "outside", ""},
        {"sub/../../escaped2.txt", "outside", ""},
        {"/tmp/absolute-from-archive.txt", "absolute", ""},
        {"..\\windows-escape.txt", "outside", ""},
        {"link", "", "/etc/passwd"},
        {"via/link.txt", "through a link", ""},
    };
    for (const char* format : {"zip", "7zip", "tar.gz"}) {
        SCOPED_TRACE(format);
        const std::string work = dir + "/" + format;
        std::filesystem::create_directories(work + "/out");
        // A link already in the target folder must not lead the extraction out.
        std::filesystem::create_directories(work + "/elsewhere");
        std::filesystem::create_directory_symlink(work + "/elsewhere", work + "/out/via");
        const std::string path = work + "/hostile." + (std::string(format) == "7zip" ? "7z" : format);
        WriteArchive(path, format, entries);
        apl::ArchiveHandle h = Open(path);
        ASSERT_NE(h, nullptr);
        const auto results = ExtractAll(h, work + "/out");
        // Every member but the two good ones is refused (some writers store
        // the Windows separator as "/").
        ASSERT_EQ(results.size(), entries.size());
        for (const auto& [member, result] : results) {
            const bool good = member == "good.txt" || member == "sub/deeper/ok.txt";
            EXPECT_EQ(result, good ? 0 : apl::kAmErrUnsafePath) << member;
        }
        EXPECT_EQ(ReadText(work + "/out/sub/deeper/ok.txt"), "nested");
        // Nothing outside the folder: only what was there, and the two good files inside.
        EXPECT_EQ(FilesBelow(work), (std::set<std::string>{"hostile." + std::string(std::string(format) == "7zip" ? "7z" : format),
                                                           "out/good.txt", "out/sub/deeper/ok.txt"}));
        EXPECT_TRUE(std::filesystem::is_empty(work + "/elsewhere"));
        EXPECT_FALSE(std::filesystem::exists("/tmp/absolute-from-archive.txt"));
        // The listing marks the unsafe members.
        ArchiveInfo listing;
        listing.Clear();
        ASSERT_EQ(archiver->GetArchiveInfo(h, &listing), 0);
        int unsafe = 0;
        for (int i = 0; i < listing.GetCount(); ++i)
            if (listing.GetItem(i)->flags & apl::kMemberUnsafePath) ++unsafe;
        EXPECT_EQ(unsafe, 4);
        EXPECT_EQ(archiver->CloseArchive(h, nullptr), 0);
    }
}

TEST_F(ArchiveTest, ArchivesAreMadeAddedToRenamedInAndDeletedFrom) {
    WriteFile(dir + "/a.txt", {'A'});
    WriteFile(dir + "/b.txt", {'B', 'B'});
    for (const char* ext : {"zip", "7z", "tgz"}) {
        SCOPED_TRACE(ext);
        const std::string path = dir + "/made." + ext;
        const std::u16string wide = plugtext::ToWide(std::string_view(path));
        const apl::AMP_CreateRequest create{0, wide.c_str(), 0, nullptr, nullptr};
        apl::ArchiveHandle h = nullptr;
        ASSERT_EQ(archiver->CreateArchive(&create, &h), 0);
        const std::u16string a = plugtext::ToWide(std::string_view(dir + "/a.txt"));
        const std::u16string b = plugtext::ToWide(std::string_view(dir + "/b.txt"));
        const char16_t* sources[] = {a.c_str(), b.c_str(), nullptr};
        const char16_t* names[] = {u"first.txt", u"folder/second.txt", nullptr};
        const apl::AMP_AddRequest add{0, sources, names, nullptr, nullptr};
        ArchiveAddResult added;
        ASSERT_EQ(archiver->AddFiles(h, nullptr, &add, &added), 0);
        ArchiveInfo listing;
        listing.Clear();
        ASSERT_EQ(archiver->GetArchiveInfo(h, &listing), 0);
        ASSERT_EQ(listing.GetCount(), 2);
        EXPECT_EQ(listing.GetItem(1)->values[apl::kValueSizeLow], 2);
        // Rename the first, delete the second.
        apl::AMP_FileInfoW first, second;
        AM_PlugIn::CopyFileInfo(*listing.GetItem(0), &first);
        AM_PlugIn::CopyFileInfo(*listing.GetItem(1), &second);
        apl::AMP_FileInfoW* renamed[] = {&first};
        const char16_t newNames[] = u"renamed.txt\0";
        const apl::AMP_RenameRequest rename{0, 1, renamed, newNames, nullptr, nullptr};
        ASSERT_EQ(archiver->RenameFiles(h, &rename), 0);
        apl::AMP_FileInfoW* deleted[] = {&second};
        const apl::AMP_DeleteRequest remove{0, 1, deleted, nullptr, nullptr};
        ASSERT_EQ(archiver->DeleteFiles(h, &remove), 0);
        listing.Clear();
        ASSERT_EQ(archiver->GetArchiveInfo(h, &listing), 0);
        ASSERT_EQ(listing.GetCount(), 1);
        EXPECT_EQ(plugtext::FromFixed(listing.GetItem(0)->path, 260), u"renamed.txt");
        // A new name climbing out is refused.
        const char16_t badNames[] = u"../out.txt\0";
        apl::AMP_FileInfoW only;
        AM_PlugIn::CopyFileInfo(*listing.GetItem(0), &only);
        apl::AMP_FileInfoW* items[] = {&only};
        const apl::AMP_RenameRequest bad{0, 1, items, badNames, nullptr, nullptr};
        EXPECT_EQ(archiver->RenameFiles(h, &bad), apl::kAmErrUnsafePath);
        const std::string out = dir + "/out-" + ext;
        std::filesystem::create_directories(out);
        EXPECT_EQ(ExtractAll(h, out).at("renamed.txt"), 0);
        EXPECT_EQ(ReadText(out + "/renamed.txt"), "A");
        EXPECT_EQ(archiver->CloseArchive(h, nullptr), 0);
    }
    // Not an archive at all.
    WriteFile(dir + "/plain.zip", {'n', 'o'});
    const std::u16string plain = plugtext::ToWide(std::string_view(dir + "/plain.zip"));
    const apl::AMP_OpenRequest request{0, plain.c_str(), nullptr, nullptr};
    apl::ArchiveHandle h = nullptr;
    EXPECT_EQ(archiver->OpenArchive(&request, &h), apl::kAmErrNotArchive);
    char16_t text[80];
    ASSERT_EQ(archiver->GetErrorText(apl::kAmErrUnsafePath, text, 80), 0);
    EXPECT_EQ(plugtext::FromFixed(text, 80), u"The member would be written outside its folder");
}

TEST_F(ArchiveTest, MembersWhoseDataDoesNotFillTheirSizeAreRefused) {
    // The file extracted grows only with the data the archive holds: a hole
    // (a few bytes of archive for any size), data short of the declared
    // size and data past it are refused, and nothing is left behind.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"sparse.tar", [](const std::string& p) { WriteSparseTar(p, 1 << 20); }, apl::kAmErrTooLarge},
        {"short.zip", [](const std::string& p) { WriteZipDeclaring(p, 4000); }, apl::kAmErrCorrupt},
        {"long.zip", [](const std::string& p) { WriteZipDeclaring(p, 40); }, apl::kAmErrTooLarge},
        {"exact.zip", [](const std::string& p) { WriteZipDeclaring(p, 100); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string work = dir + "/" + c.name + ".d";
        std::filesystem::create_directories(work + "/out");
        const std::string path = work + "/" + c.name;
        c.write(path);
        apl::ArchiveHandle h = Open(path);
        ASSERT_NE(h, nullptr);
        const auto results = ExtractAll(h, work + "/out");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.begin()->second, c.expected);
        const std::set<std::string> expectedFiles =
            c.expected == 0 ? std::set<std::string>{"m.txt"} : std::set<std::string>{};
        EXPECT_EQ(FilesBelow(work + "/out"), expectedFiles);  // no temporary either
        EXPECT_EQ(archiver->CloseArchive(h, nullptr), 0);
    }
}

}  // namespace
