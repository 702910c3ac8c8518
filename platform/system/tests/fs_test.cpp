#include "platform/system/fs.h"
#include "platform/system/testing/temp_dir.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sys;
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Files : public ::testing::Test {
protected:
    sys::testing::TempDir tmp_{"fs"};
    const fs::path& dir_ = tmp_.path();
};

TEST(Paths, WindowsPathRules) {
    EXPECT_EQ(PathFromStored("C:\\photos\\2024\\a.jpg").string(), "C:/photos/2024/a.jpg");
    EXPECT_EQ(PathFromStored("\\\\server\\share").string(), "//server/share");
    EXPECT_EQ(PathToStored(fs::path("/a/b")), "/a/b");
    EXPECT_EQ(PathCombine("/photos/2024", "../2023/x.jpg").string(), "/photos/2023/x.jpg");
    EXPECT_EQ(PathCombine("/photos", "/abs/y.jpg").string(), "/abs/y.jpg");
    EXPECT_EQ(PathCombine("/photos/./a", "").string(), "/photos/a");

    struct ExtCase {
        const char* path;
        const char* ext;
    };
    const ExtCase exts[] = {
        {"/a/b.JPG", ".JPG"},       {"/a/b.tar.gz", ".gz"}, {"/a.dir/file", ""}, {"name.", "."},
        {".profile", ".profile"},   {"C:\\x.y\\z", ""},     {"C:\\x\\z.cr2", ".cr2"}, {"", ""},
    };
    for (const auto& c : exts) EXPECT_EQ(PathFindExtension(c.path), c.ext) << c.path;

    struct SpecCase {
        const char* in;
        const char* out;
        bool changed;
    };
    const SpecCase specs[] = {
        {"/a/b/c.jpg", "/a/b", true}, {"/a", "/", true}, {"/", "/", false},
        {"a.jpg", "", true},          {"a\\b", "a", true}, {"", "", false},
    };
    for (const auto& c : specs) {
        std::string s = c.in;
        EXPECT_EQ(PathRemoveFileSpec(s), c.changed) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
    EXPECT_EQ(PathFindFileName("/a/b/c.jpg"), "c.jpg");
    EXPECT_EQ(PathFindFileName("a\\b.jpg"), "b.jpg");
    struct AppendCase {
        const char* path;
        const char* more;
        const char* out;
    };
    const AppendCase appends[] = {
        {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/b", "/a/b"}, {"", "b", "b"}, {"/a", "", "/a"},
    };
    for (const auto& c : appends) {
        std::string s = c.path;
        EXPECT_TRUE(PathAppend(s, c.more));
        EXPECT_EQ(s, c.out) << c.path << " + " << c.more;
    }
    std::string slash = "/a";
    PathAddBackslash(slash);
    EXPECT_EQ(slash, "/a/");
    PathAddBackslash(slash);
    EXPECT_EQ(slash, "/a/");
    PathRemoveBackslash(slash);
    EXPECT_EQ(slash, "/a");
    slash = "/";
    PathRemoveBackslash(slash);
    EXPECT_EQ(slash, "/");
    EXPECT_EQ(GetFullPathName("/x/./y/../z"), fs::path("/x/z"));
    EXPECT_TRUE(GetFullPathName("rel").is_absolute());

    std::string r = "/a/b.jpeg";
    PathRenameExtension(r, ".jpg");
    EXPECT_EQ(r, "/a/b.jpg");
    PathRemoveExtension(r);
    EXPECT_EQ(r, "/a/b");
}

TEST(Wildcards, MatchCaseInsensitivelyByCodePoint) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.jpg", "photo.JPG", true},       {"*.jpg", "photo.jpeg", false},  {"*.JPG", "a.jpg.bak", false},
        {"IMG_????.*", "img_0001.cr2", true}, {"IMG_????.*", "img_001.cr2", false},
        {"*", "anything", true},            {"*.*", "README", true},         {"*.", "README", true},
        {"*.", "a.b", false},               {"a*b*c", "aXXbYYc", true},      {"a*b*c", "aXbY", false},
        {"*x", "xxxx", true},               {"*ä*", "BÄR", true},            {"?", "ä", true},
        {"??", "ä", false},                 {".*", ".hidden", true},         {"*.tar.gz", "x.TAR.GZ", true},
        {"a?c", "abbc", false},             {"", "", true},                  {"", "a", false},
        {"ÄPFEL.TXT", "äpfel.txt", true},   {"*.jpg", ".jpg", true},         {"a**b", "ab", true},
    };
    for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(Files, FindListsMatchesWithAttributes) {
    Spit(dir_ / "b.JPG", "12345");
    Spit(dir_ / "a.jpg", "1");
    Spit(dir_ / ".hidden.jpg", "");
    Spit(dir_ / "c.png", "");
    fs::create_directory(dir_ / "dir.jpg");
    fs::create_symlink(dir_ / "a.jpg", dir_ / "link.jpg");
    chmod((dir_ / "a.jpg").c_str(), 0444);

    FileFind find;
    FindData d;
    std::vector<FindData> found;
    ASSERT_TRUE(find.First(dir_ / "*.JPG", &d));
    do found.push_back(d);
    while (find.Next(&d));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);

    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].name, ".hidden.jpg");
    EXPECT_EQ(found[0].attributes, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(found[1].name, "a.jpg");
    EXPECT_EQ(found[1].attributes, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(found[1].size, 1u);
    EXPECT_EQ(found[2].name, "b.JPG");
    EXPECT_EQ(found[2].attributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(found[2].size, 5u);
    EXPECT_EQ(found[3].name, "dir.jpg");
    EXPECT_EQ(found[3].attributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(found[4].name, "link.jpg");
    EXPECT_EQ(found[4].attributes, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY);
    EXPECT_NE(found[2].lastWriteTime.dwHighDateTime, 0u);

    EXPECT_FALSE(find.First(dir_ / "*.gif", &d));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(find.First(dir_ / "missing" / "*", &d));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, AtomicWriteReplacesWholeFiles) {
    const fs::path target = dir_ / "settings.xml";
    ASSERT_TRUE(AtomicWriteFile(target, "first"));
    EXPECT_EQ(Slurp(target), "first");
    chmod(target.c_str(), 0640);
    ASSERT_TRUE(AtomicWriteFile(target, "second, longer"));
    EXPECT_EQ(Slurp(target), "second, longer");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // permissions kept

    {
        AtomicFile f;
        ASSERT_TRUE(f.Open(target));
        ASSERT_TRUE(f.Write("never committed"));
        EXPECT_TRUE(fs::exists(f.TempPath()));
    }  // dropped without Commit
    EXPECT_EQ(Slurp(target), "second, longer");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"settings.xml"});

    AtomicFile f;
    ASSERT_TRUE(f.Open(target));
    ASSERT_TRUE(f.Write("third"));
    EXPECT_EQ(Slurp(target), "second, longer");  // not visible before Commit
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(Slurp(target), "third");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"settings.xml"});

    // Through a symbolic link: the link survives, its file is replaced.
    fs::create_symlink("settings.xml", dir_ / "link.xml");
    ASSERT_TRUE(AtomicWriteFile(dir_ / "link.xml", "via link"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.xml"));
    EXPECT_EQ(Slurp(target), "via link");

    // Commit without replacing keeps an existing file.
    ASSERT_TRUE(f.Open(target));
    ASSERT_TRUE(f.Write("not this"));
    EXPECT_FALSE(f.Commit(false));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Slurp(target), "via link");
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"link.xml", "settings.xml"}));
}

TEST_F(Files, FailedAtomicWriteKeepsTheOldFileAndLeavesNoTemporary) {
    const fs::path target = dir_ / "catalog.dat";
    Spit(target, "old contents");

    // The write itself fails: the file size limit stops it half way.
    {
        struct sigaction ignore {}, old {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::string big(100000, 'x');
        const bool ok = AtomicWriteFile(target, big);
        const DWORD error = GetLastError();
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &old, nullptr);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, ERROR_DISK_FULL);
    }
    EXPECT_EQ(Slurp(target), "old contents");
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"catalog.dat"});

    // The rename fails: the target is a folder that is not empty.
    fs::create_directories(dir_ / "folder" / "inside");
    EXPECT_FALSE(AtomicWriteFile(dir_ / "folder", "x"));
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"catalog.dat", "folder"}));

    // No folder to write into.
    EXPECT_FALSE(AtomicWriteFile(dir_ / "missing" / "x.dat", "x"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // A read-only folder (permissions do not bind the superuser).
    if (geteuid() != 0) {
        fs::create_directory(dir_ / "ro");
        Spit(dir_ / "ro" / "f", "kept");
        chmod((dir_ / "ro").c_str(), 0555);
        EXPECT_FALSE(AtomicWriteFile(dir_ / "ro" / "f", "new"));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(Slurp(dir_ / "ro" / "f"), "kept");
        EXPECT_EQ(Names(dir_ / "ro"), std::vector<std::string>{"f"});
        chmod((dir_ / "ro").c_str(), 0755);
    }
}

TEST_F(Files, CopyAndMoveAcrossFolders) {
    fs::create_directories(dir_ / "from");
    fs::create_directories(dir_ / "to");
    const fs::path src = dir_ / "from" / "a.jpg";
    Spit(src, std::string(300000, 'p'));
    const FILETIME stamp{0x12345670u, 0x01D00000u};
    ASSERT_TRUE(SetFileTime(src, nullptr, nullptr, &stamp));

    const fs::path dst = dir_ / "to" / "a.jpg";
    ASSERT_TRUE(CopyFile(src, dst, true));
    EXPECT_EQ(Slurp(dst), Slurp(src));
    FILETIME written{};
    ASSERT_TRUE(GetFileTime(dst, nullptr, nullptr, &written));
    EXPECT_EQ(written.dwLowDateTime, stamp.dwLowDateTime);  // the modification time travels
    EXPECT_EQ(written.dwHighDateTime, stamp.dwHighDateTime);

    Spit(dst, "other");
    EXPECT_FALSE(CopyFile(src, dst, true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Slurp(dst), "other");
    ASSERT_TRUE(CopyFile(src, dst, false));
    EXPECT_EQ(Slurp(dst), Slurp(src));
    EXPECT_FALSE(CopyFile(dir_ / "from" / "none", dst, false));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFile(src, dir_ / "nowhere" / "x", false));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(CopyFile(src, src, false));
    EXPECT_EQ(Slurp(src).size(), 300000u);

    // Moves within one file system.
    Spit(dir_ / "from" / "b.jpg", "b");
    EXPECT_FALSE(MoveFileEx(dir_ / "from" / "b.jpg", dst, 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MoveFileEx(dir_ / "from" / "b.jpg", dst, MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Slurp(dst), "b");
    EXPECT_FALSE(PathFileExists(dir_ / "from" / "b.jpg"));

    // Across file systems (when /dev/shm is another one).
    struct stat here, shm;
    if (stat("/dev/shm", &shm) == 0 && stat(dir_.c_str(), &here) == 0 && here.st_dev != shm.st_dev &&
        access("/dev/shm", W_OK) == 0) {
        const sys::testing::TempDir otherDir("tolvex-fs", "/dev/shm");
        const fs::path& other = otherDir.path();
        Spit(other / "a.jpg", "old");
        EXPECT_FALSE(MoveFileEx(src, other / "a.jpg", MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
        EXPECT_FALSE(MoveFileEx(src, other / "a.jpg", MOVEFILE_COPY_ALLOWED));
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(Slurp(other / "a.jpg"), "old");
        ASSERT_TRUE(MoveFileEx(src, other / "a.jpg", MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
        EXPECT_EQ(Slurp(other / "a.jpg").size(), 300000u);
        EXPECT_FALSE(PathFileExists(src));
        EXPECT_EQ(Names(other), std::vector<std::string>{"a.jpg"});
        EXPECT_FALSE(MoveFile(dir_ / "to", other / "to"));  // folders stay on their file system
        EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    }
}

TEST_F(Files, TimesSizesAttributesAndFolders) {
    const fs::path f = dir_ / "t.raw";
    Spit(f, "0123456789");
    ULONGLONG size = 0;
    ASSERT_TRUE(GetFileSizeEx(f, &size));
    EXPECT_EQ(size, 10u);

    // 100-ns precision survives the round trip; a null time is left alone.
    const FILETIME access{0x89ABCDEFu, 0x01D9F000u}, write{0x01234567u, 0x01DA0000u};
    ASSERT_TRUE(SetFileTime(f, nullptr, &access, &write));
    FILETIME a{}, w{}, c{};
    ASSERT_TRUE(GetFileTime(f, &c, &a, &w));
    EXPECT_EQ(a.dwLowDateTime, access.dwLowDateTime);
    EXPECT_EQ(a.dwHighDateTime, access.dwHighDateTime);
    EXPECT_EQ(w.dwLowDateTime, write.dwLowDateTime);
    EXPECT_EQ(w.dwHighDateTime, write.dwHighDateTime);
    const FILETIME later{0x00000100u, 0x01DB0000u};
    ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &later));
    ASSERT_TRUE(GetFileTime(f, nullptr, &a, &w));
    EXPECT_EQ(a.dwLowDateTime, access.dwLowDateTime);
    EXPECT_EQ(w.dwHighDateTime, later.dwHighDateTime);

    EXPECT_FALSE(GetFileSizeEx(dir_ / "none", &size));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributes(dir_ / "none"), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(SetFileAttributes(f, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(f), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributes(f, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(f), FILE_ATTRIBUTE_NORMAL);

    EXPECT_FALSE(CreateDirectory(dir_ / "x" / "y"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ASSERT_TRUE(CreateDirectoryRecursive(dir_ / "x" / "y"));
    EXPECT_TRUE(CreateDirectoryRecursive(dir_ / "x" / "y"));
    EXPECT_FALSE(CreateDirectory(dir_ / "x"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryRecursive(f / "sub"));
    EXPECT_FALSE(DeleteFile(dir_ / "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(RemoveDirectory(dir_ / "x"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_FALSE(DeleteFile(f));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    ULONGLONG avail = 0, total = 0, totalFree = 0;
    ASSERT_TRUE(GetDiskFreeSpaceEx(dir_, &avail, &total, &totalFree));
    EXPECT_GT(total, 0u);
    EXPECT_LE(avail, totalFree);
    EXPECT_LE(totalFree, total);
}

TEST_F(Files, TempFileNamesAreUniqueAndCreated) {
    fs::path a, b, named;
    const UINT na = GetTempFileName(dir_, "TolvexAudio", 0, &a);
    const UINT nb = GetTempFileName(dir_, "TolvexAudio", 0, &b);
    ASSERT_NE(na, 0u);
    ASSERT_NE(nb, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), dir_);
    EXPECT_EQ(a.filename().string().rfind("Tol", 0), 0u);
    EXPECT_EQ(a.extension(), ".tmp");
    EXPECT_TRUE(fs::is_regular_file(a));
    EXPECT_EQ(fs::file_size(a), 0u);
    EXPECT_TRUE(fs::is_regular_file(b));

    EXPECT_EQ(GetTempFileName(dir_, "qel", 0x11A2B, &named), 0x1A2Bu);
    EXPECT_EQ(named, dir_ / "qel1A2B.tmp");
    EXPECT_FALSE(fs::exists(named));  // only named

    EXPECT_EQ(GetTempFileName(dir_ / "missing", "qel", 0, &named), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(Files, TrashNumbersNameClashesAndWritesInfo) {
    const fs::path data = dir_ / "data";
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const fs::path photos = dir_ / "my photos";
    fs::create_directories(photos);

    std::vector<fs::path> trashed;
    for (const char* contents : {"first", "second", "third"}) {
        Spit(photos / "img 1.jpg", contents);
        fs::path as;
        ASSERT_TRUE(MoveToTrash(photos / "img 1.jpg", &as));
        EXPECT_FALSE(PathFileExists(photos / "img 1.jpg"));
        trashed.push_back(as);
    }
    const fs::path files = data / "Trash" / "files";
    const fs::path info = data / "Trash" / "info";
    EXPECT_EQ(trashed[0], files / "img 1.jpg");
    EXPECT_EQ(trashed[1], files / "img 1.2.jpg");
    EXPECT_EQ(trashed[2], files / "img 1.3.jpg");
    EXPECT_EQ(Slurp(trashed[1]), "second");
    EXPECT_EQ(Names(info), (std::vector<std::string>{"img 1.2.jpg.trashinfo", "img 1.3.jpg.trashinfo",
                                                     "img 1.jpg.trashinfo"}));
    const std::string text = Slurp(info / "img 1.2.jpg.trashinfo");
    EXPECT_EQ(text.rfind("[Trash Info]\nPath=", 0), 0u) << text;
    EXPECT_NE(text.find("/my%20photos/img%201.jpg\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDeletionDate=20"), std::string::npos) << text;

    // A folder goes whole (named with a trailing separator too).
    fs::create_directories(photos / "album");
    Spit(photos / "album" / "x", "x");
    ASSERT_TRUE(MoveToTrash((photos / "album").string() + "/"));
    EXPECT_EQ(Slurp(files / "album" / "x"), "x");

    EXPECT_FALSE(MoveToTrash(photos / "missing.jpg"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    if (saved) setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

}  // namespace
