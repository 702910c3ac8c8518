#include "platform/system/registry.h"
#include "platform/system/testing/temp_dir.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/system/sync.h"

namespace {

using namespace sys;
namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

// Each test gets its own registry folder.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        env_.Set("TOLVEX_REGISTRY_DIR", dir_.c_str());
        env_.Unset("TOLVEX_HKLM_WRITABLE");
    }
    void TearDown() override {
        for (HKEY k : open_) RegCloseKey(k);
    }

    HKEY Create(HKEY root, const char* path, REGSAM sam = KEY_ALL_ACCESS, DWORD options = REG_OPTION_NON_VOLATILE) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, options, sam, nullptr, &k, nullptr), ERROR_SUCCESS) << path;
        if (k) open_.push_back(k);
        return k;
    }
    HKEY Open(HKEY root, const char* path, REGSAM sam = KEY_READ) {
        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyEx(root, path, 0, sam, &k), ERROR_SUCCESS) << path;
        if (k) open_.push_back(k);
        return k;
    }
    static Bytes Read(HKEY k, const char* name, DWORD* type = nullptr) {
        DWORD size = 0;
        if (RegQueryValueEx(k, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return {0xDE, 0xAD};
        Bytes b(size);
        EXPECT_EQ(RegQueryValueEx(k, name, nullptr, type, b.data(), &size), ERROR_SUCCESS);
        b.resize(size);
        return b;
    }
    static std::vector<std::string> SubKeys(HKEY k) {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD cch = sizeof name;
            const LSTATUS e = RegEnumKeyEx(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            if (e == ERROR_NO_MORE_ITEMS) break;
            EXPECT_EQ(e, ERROR_SUCCESS);
            if (e) break;
            names.emplace_back(name, cch);
        }
        return names;
    }
    static std::vector<std::string> ValueNames(HKEY k) {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD cch = sizeof name;
            const LSTATUS e = RegEnumValue(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
            if (e == ERROR_NO_MORE_ITEMS) break;
            EXPECT_EQ(e, ERROR_SUCCESS);
            if (e) break;
            names.emplace_back(name, cch);
        }
        return names;
    }

    sys::testing::TempDir tmp_{"registry"};
    const fs::path& dir_ = tmp_.path();
    sys::testing::ScopedEnv env_;
    std::vector<HKEY> open_;
};

Bytes Utf16z(std::u16string_view s, bool terminator = true) {
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<BYTE>(c & 0xFF));
        b.push_back(static_cast<BYTE>(c >> 8));
    }
    if (terminator) b.insert(b.end(), {0, 0});
    return b;
}

// A child process that waits for the parent's go, then runs body with its own
// registry connection and exits with body's status (0 = success).
class Child {
public:
    explicit Child(int (*body)(int arg), int arg) {
        int toChild[2];
        if (pipe(toChild) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            char go = 0;
            const ssize_t n = read(toChild[0], &go, 1);
            _exit(n == 1 ? body(arg) : 90);
        }
        close(toChild[0]);
        goFd_ = toChild[1];
    }
    ~Child() {
        if (goFd_ >= 0) close(goFd_);
        if (pid_ > 0 && !waited_) waitpid(pid_, nullptr, 0);
    }
    bool Started() const { return pid_ > 0; }
    void Go() {
        const char go = 1;
        EXPECT_EQ(write(goFd_, &go, 1), 1);
    }
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }

private:
    pid_t pid_ = -1;
    int goFd_ = -1;
    bool waited_ = false;
};

TEST_F(Registry, ValuesKeepTheirTypeAndExactBytes) {
    struct Case {
        const char* name;
        DWORD type;
        Bytes bytes;
    };
    Bytes big(100000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7);
    const Case cases[] = {
        {"sz", REG_SZ, Utf16z(u"Bild ä€")},
        {"sz without terminator", REG_SZ, Utf16z(u"ab", false)},
        {"odd sz", REG_SZ, {0x41, 0x00, 0x42}},
        {"expand", REG_EXPAND_SZ, Utf16z(u"%TEMP%\\x")},
        {"multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"binary with zeros", REG_BINARY, {0, 0, 0xFF, 0, 1}},
        {"empty binary", REG_BINARY, {}},
        {"none", REG_NONE, {}},
        {"big", REG_BINARY, big},
        {"", REG_SZ, Utf16z(u"default value")},
    };
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\QEL Systems\\Types");
    for (const auto& c : cases) {
        ASSERT_EQ(RegSetValueEx(k, c.name, 0, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS)
            << c.name;
    }
    // Read back through a second handle.
    HKEY r = Open(HKEY_CURRENT_USER, "Software\\QEL Systems\\Types");
    for (const auto& c : cases) {
        DWORD type = 99;
        EXPECT_EQ(Read(r, c.name, &type), c.bytes) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    // A null name is the default value.
    EXPECT_EQ(Read(r, nullptr), Utf16z(u"default value"));
    // The string helpers store UTF-16LE with the terminator and read it back.
    ASSERT_EQ(RegSetString(k, "text", "Äpfel €"), ERROR_SUCCESS);
    EXPECT_EQ(Read(r, "text"), Utf16z(u"Äpfel €"));
    std::string text;
    EXPECT_EQ(RegGetString(r, "text", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Äpfel €");
    EXPECT_EQ(RegGetString(r, "sz without terminator", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(RegGetString(r, "dword", &text), ERROR_INVALID_DATA);
    DWORD d = 0;
    EXPECT_EQ(RegGetDWORD(r, "dword", &d), ERROR_SUCCESS);
    EXPECT_EQ(d, 0x12345678u);
    EXPECT_EQ(RegGetDWORD(r, "qword", &d), ERROR_INVALID_DATA);
}

TEST_F(Registry, QueryValueSizeSemantics) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Sizes");
    const Bytes value = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(RegSetValueEx(k, "v", 0, REG_BINARY, value.data(), 6), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(k, "empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);  // size query
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_BINARY);

    BYTE buf[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    size = 5;
    type = 0;
    EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);  // the size needed
    EXPECT_EQ(type, REG_BINARY);

    size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(Bytes(buf, buf + 6), value);
    EXPECT_EQ(buf[6], 0xEE);  // nothing written past the value

    size = 0;
    EXPECT_EQ(RegQueryValueEx(k, "empty", nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(type, REG_SZ);

    EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);  // exists
    EXPECT_EQ(RegQueryValueEx(k, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(k, "bad", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);
    EXPECT_EQ(RegDeleteValue(k, "v"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(k, "v"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(k, "v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, NamesAreCaseInsensitiveAndCasePreserving) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Fruit\\äpfel");
    ASSERT_EQ(RegSetDWORD(k, "MyValue", 1), ERROR_SUCCESS);

    DWORD disposition = 0;
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\FRUIT\\ÄPFEL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &again, &disposition),
              ERROR_SUCCESS);
    open_.push_back(again);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    DWORD v = 0;
    EXPECT_EQ(RegGetDWORD(again, "myvalue", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 1u);

    // Rewriting under another case keeps the first spelling and one value.
    ASSERT_EQ(RegSetDWORD(again, "MYVALUE", 2), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(k), std::vector<std::string>{"MyValue"});
    EXPECT_EQ(RegGetDWORD(k, "MyValue", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 2u);

    HKEY fruit = Open(HKEY_CURRENT_USER, "software\\fruit");
    EXPECT_EQ(SubKeys(fruit), std::vector<std::string>{"äpfel"});

    // HKEY_CLASSES_ROOT is HKCU\Software\Classes.
    HKEY cls = Create(HKEY_CLASSES_ROOT, ".jpg");
    ASSERT_EQ(RegSetString(cls, nullptr, "jpegfile"), ERROR_SUCCESS);
    HKEY viaUser = Open(HKEY_CURRENT_USER, "Software\\Classes\\.JPG");
    std::string s;
    EXPECT_EQ(RegGetString(viaUser, "", &s), ERROR_SUCCESS);
    EXPECT_EQ(s, "jpegfile");

    // HKEY_CLASSES_ROOT outlives a delete of everything under HKCU\Software.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software"), ERROR_SUCCESS);
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ".jpg", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
    Create(HKEY_CLASSES_ROOT, ".png");
    Open(HKEY_CURRENT_USER, "Software\\Classes\\.png");
}

TEST_F(Registry, BadArgumentsAndPaths) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_BAD_PATHNAME);
    const std::string longName(256, 'x');
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                             nullptr),
              ERROR_INVALID_PARAMETER);
    // A trailing separator is ignored; an empty subkey opens the same key.
    HKEY a = Create(HKEY_CURRENT_USER, "Software\\Trail\\");
    HKEY same = Open(a, "");
    ASSERT_EQ(RegSetDWORD(a, "x", 5), ERROR_SUCCESS);
    DWORD v = 0;
    EXPECT_EQ(RegGetDWORD(same, "x", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 5u);

    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
    EXPECT_EQ(RegSetDWORD(bogus, "x", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetDWORD(HKEY_USERS, "x", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(Registry, AccessRightsAndReadOnlyMachineHive) {
    HKEY w = Create(HKEY_CURRENT_USER, "Software\\Rights");
    ASSERT_EQ(RegSetDWORD(w, "v", 1), ERROR_SUCCESS);
    HKEY r = Open(HKEY_CURRENT_USER, "Software\\Rights", KEY_READ);
    EXPECT_EQ(RegSetDWORD(r, "v", 2), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(r, "v"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyEx(r, "child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
              ERROR_ACCESS_DENIED);
    HKEY setOnly = Open(HKEY_CURRENT_USER, "Software\\Rights", KEY_SET_VALUE);
    DWORD v = 0;
    EXPECT_EQ(RegGetDWORD(setOnly, "v", &v), ERROR_ACCESS_DENIED);

    // HKLM: read-only unless the environment allows writes.
    HKEY m = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\QEL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetDWORD(HKEY_LOCAL_MACHINE, "v", 1), ERROR_ACCESS_DENIED);
    setenv("TOLVEX_HKLM_WRITABLE", "1", 1);
    HKEY mw = Create(HKEY_LOCAL_MACHINE, "Software\\QEL");
    ASSERT_EQ(RegSetDWORD(mw, "v", 7), ERROR_SUCCESS);
    unsetenv("TOLVEX_HKLM_WRITABLE");
    EXPECT_EQ(RegSetDWORD(mw, "v", 8), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\QEL"), ERROR_ACCESS_DENIED);
    HKEY mr = Open(HKEY_LOCAL_MACHINE, "software\\qel", KEY_READ);
    EXPECT_EQ(RegGetDWORD(mr, "v", &v), ERROR_SUCCESS);
    EXPECT_EQ(v, 7u);
    HKEY denied = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\QEL", 0, KEY_WRITE, &denied), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(dir_ / "HKCU.db"));
    EXPECT_TRUE(fs::exists(dir_ / "HKLM.db"));
}

TEST_F(Registry, EnumerationOrderBuffersAndInfo) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Enum");
    for (const char* name : {"b", "Ä", "A", "c"}) Create(k, name);
    EXPECT_EQ(SubKeys(k), (std::vector<std::string>{"A", "b", "c", "Ä"}));
    for (const char* name : {"zeta", "alpha", "Mid"}) ASSERT_EQ(RegSetDWORD(k, name, 1), ERROR_SUCCESS);
    ASSERT_EQ(RegSetString(k, "alpha", "now longer"), ERROR_SUCCESS);  // keeps its place
    EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"zeta", "alpha", "Mid"}));

    char name[8];
    DWORD cch = 4;  // "zeta" needs 5 with the terminator
    EXPECT_EQ(RegEnumValue(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(cch, 4u);
    cch = 1;
    EXPECT_EQ(RegEnumKeyEx(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    BYTE data[4];
    DWORD type = 0, size = 2;
    cch = sizeof name;
    EXPECT_EQ(RegEnumValue(k, 1, name, &cch, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 22u);  // "now longer" + terminator in UTF-16
    EXPECT_STREQ(name, "alpha");
    EXPECT_EQ(type, REG_SZ);
    cch = sizeof name;
    EXPECT_EQ(RegEnumValue(k, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                              &maxValue, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 4u);
    EXPECT_EQ(maxSubKey, 2u);  // "Ä" is two UTF-8 bytes
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxValueName, 5u);
    EXPECT_EQ(maxValue, 22u);
    EXPECT_NE(written.dwHighDateTime, 0u);
}

TEST_F(Registry, DeleteKeyTreeAndDeletedHandles) {
    HKEY top = Create(HKEY_CURRENT_USER, "Software\\Del\\a\\b\\c");
    ASSERT_EQ(RegSetDWORD(top, "v", 1), ERROR_SUCCESS);
    HKEY a = Create(HKEY_CURRENT_USER, "Software\\Del\\a");
    Create(HKEY_CURRENT_USER, "Software\\Del\\a2");  // a sibling that shares the prefix

    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\a"), ERROR_ACCESS_DENIED);  // has subkeys
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Del\\A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Del\\A"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetDWORD(top, "v", 2), ERROR_KEY_DELETED);
    DWORD v = 0;
    EXPECT_EQ(RegGetDWORD(a, "v", &v), ERROR_KEY_DELETED);
    HKEY del = Open(HKEY_CURRENT_USER, "Software\\Del");
    EXPECT_EQ(SubKeys(del), std::vector<std::string>{"a2"});

    // Re-creating the path gives a new key; the old handle stays dead.
    HKEY again = Create(HKEY_CURRENT_USER, "Software\\Del\\a\\b\\c");
    EXPECT_EQ(RegGetDWORD(again, "v", &v), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetDWORD(top, "v", 2), ERROR_KEY_DELETED);

    // Without a subkey, RegDeleteTree empties the key and keeps it.
    HKEY d = Create(HKEY_CURRENT_USER, "Software\\Del\\a2", KEY_ALL_ACCESS);
    Create(d, "x\\y");
    ASSERT_EQ(RegSetDWORD(d, "v", 3), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(d, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(SubKeys(d).empty());
    EXPECT_TRUE(ValueNames(d).empty());
    EXPECT_EQ(RegSetDWORD(d, "w", 1), ERROR_SUCCESS);

    // RegDeleteKey of a leaf, then of the emptied parent via an empty name.
    EXPECT_EQ(RegDeleteKey(again, ""), ERROR_SUCCESS);
    EXPECT_EQ(RegGetDWORD(again, "v", &v), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\a\\b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Del\\missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // the hive root stays
}

TEST_F(Registry, CopyTreeCopiesValuesAndSubkeysAndEndsOnSelfCopy) {
    HKEY src = Create(HKEY_CURRENT_USER, "Software\\Src");
    ASSERT_EQ(RegSetDWORD(src, "top", 1), ERROR_SUCCESS);
    HKEY deep = Create(src, "One\\Two");
    const Bytes blob = {9, 8, 7};
    ASSERT_EQ(RegSetValueEx(deep, "Blob", 0, REG_BINARY, blob.data(), 3), ERROR_SUCCESS);

    HKEY dst = Create(HKEY_CURRENT_USER, "Software\\Dst");
    ASSERT_EQ(RegCopyTree(src, nullptr, dst), ERROR_SUCCESS);
    HKEY copied = Open(dst, "one\\two");
    DWORD type = 0;
    EXPECT_EQ(Read(copied, "blob", &type), blob);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(SubKeys(dst), std::vector<std::string>{"One"});  // original spelling

    // Copying a key into its own subtree copies the tree as it was.
    HKEY inner = Create(src, "Inner");
    ASSERT_EQ(RegCopyTree(src, nullptr, inner), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(inner), (std::vector<std::string>{"Inner", "One"}));
    HKEY innerInner = Open(inner, "Inner");
    EXPECT_TRUE(SubKeys(innerInner).empty());
    DWORD v = 0;
    EXPECT_EQ(RegGetDWORD(inner, "top", &v), ERROR_SUCCESS);

    EXPECT_EQ(RegCopyTree(src, "Missing", dst), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, VolatileKeysAndTheirChildren) {
    HKEY vol = Create(HKEY_CURRENT_USER, "Software\\Session", KEY_ALL_ACCESS, REG_OPTION_VOLATILE);
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyEx(vol, "Stored", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    Create(vol, "Fine", KEY_ALL_ACCESS, REG_OPTION_VOLATILE);
    ASSERT_EQ(RegSetDWORD(vol, "v", 1), ERROR_SUCCESS);
    HKEY reopened = Open(HKEY_CURRENT_USER, "Software\\Session\\Fine");
    EXPECT_NE(reopened, nullptr);
}

int WriteInEarlierBoot(int) {
    setenv("TOLVEX_BOOT_ID", "an-earlier-boot", 1);
    HKEY v = nullptr, kept = nullptr;
    // Every level a call creates gets its options: make the parent stored first.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Boot", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &v, nullptr)) {
        return 6;
    }
    RegCloseKey(v);
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Boot\\Volatile", 0, nullptr, REG_OPTION_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &v, nullptr)) {
        return 1;
    }
    if (RegCreateKeyEx(v, "Child", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &kept, nullptr)) return 2;
    if (RegSetDWORD(kept, "v", 1)) return 3;
    RegCloseKey(kept);
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Boot\\Stored", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &kept,
                       nullptr)) {
        return 4;
    }
    // Still there within the same boot, for another connection too.
    HKEY again = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Boot\\Volatile\\Child", 0, KEY_READ, &again)) return 5;
    return 0;
}

TEST_F(Registry, VolatileKeysOfAnEarlierBootAreGone) {
    Child child(WriteInEarlierBoot, 0);
    ASSERT_TRUE(child.Started());
    child.Go();
    ASSERT_EQ(child.Wait(), 0);
    unsetenv("TOLVEX_BOOT_ID");
    HKEY boot = Open(HKEY_CURRENT_USER, "Software\\Boot");
    EXPECT_EQ(SubKeys(boot), std::vector<std::string>{"Stored"});
}

TEST_F(Registry, AnsiFormsConvertStringData) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Ansi");
    struct Case {
        const char* name;
        DWORD type;
        std::string utf8;  // as the caller passes it
        Bytes stored;      // as it is kept
    };
    const Case cases[] = {
        {"sz", REG_SZ, std::string("B\xC3\xA4ume\0", 7), Utf16z(u"Bäume")},
        {"multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"no terminator", REG_EXPAND_SZ, "%x%", Utf16z(u"%x%", false)},
        {"binary", REG_BINARY, std::string("\xC3\0", 2), {0xC3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(RegSetValueExA(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.utf8.data()),
                                 static_cast<DWORD>(c.utf8.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(Read(k, c.name), c.stored);
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueExA(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, c.utf8.size());
        EXPECT_EQ(type, c.type);
        std::string buf(size, '?');
        DWORD small = size - 1;
        EXPECT_EQ(RegQueryValueExA(k, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &small),
                  ERROR_MORE_DATA);
        EXPECT_EQ(small, size);
        ASSERT_EQ(RegQueryValueExA(k, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(buf, c.utf8);
    }
}

TEST_F(Registry, DamagedHiveIsKeptAsideAndReplaced) {
    {
        std::FILE* f = std::fopen((dir_ / "HKCU.db").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string junk(8192, 'J');
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\After");
    ASSERT_EQ(RegSetDWORD(k, "v", 1), ERROR_SUCCESS);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("HKCU.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            ++aside;
            EXPECT_EQ(fs::file_size(e.path()), 8192u);
        }
    }
    EXPECT_EQ(aside, 1);
}

// ---- change notification ------------------------------------------------------------

struct NotifyCase {
    const char* what;
    bool subtree;
    DWORD filter;
    void (*change)(HKEY watched);
    bool fires;
};

void SetHere(HKEY k) { ASSERT_EQ(RegSetDWORD(k, "v", 42), ERROR_SUCCESS); }
void SetBelow(HKEY k) {
    HKEY c = nullptr;
    ASSERT_EQ(RegOpenKeyEx(k, "Child", 0, KEY_ALL_ACCESS, &c), ERROR_SUCCESS);
    ASSERT_EQ(RegSetDWORD(c, "v", 42), ERROR_SUCCESS);
    RegCloseKey(c);
}
void AddSubkey(HKEY k) {
    HKEY c = nullptr;
    ASSERT_EQ(RegCreateKeyEx(k, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &c, nullptr), ERROR_SUCCESS);
    RegCloseKey(c);
}
void DeleteValue(HKEY k) { ASSERT_EQ(RegDeleteValue(k, "existing"), ERROR_SUCCESS); }
void DeleteChild(HKEY k) { ASSERT_EQ(RegDeleteTree(k, "Child"), ERROR_SUCCESS); }
void ChangeSibling(HKEY) {
    HKEY c = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\WatchedX\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &c, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetDWORD(c, "v", 1), ERROR_SUCCESS);
    RegCloseKey(c);
}

TEST_F(Registry, WatchFiresForMatchingChangesOnly) {
    const DWORD all = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
    const NotifyCase cases[] = {
        {"value in key", false, REG_NOTIFY_CHANGE_LAST_SET, SetHere, true},
        {"value in key, names only", false, REG_NOTIFY_CHANGE_NAME, SetHere, false},
        {"value below, no subtree", false, all, SetBelow, false},
        {"value below, subtree", true, all, SetBelow, true},
        {"new subkey", false, REG_NOTIFY_CHANGE_NAME, AddSubkey, true},
        {"new subkey, values only", false, REG_NOTIFY_CHANGE_LAST_SET, AddSubkey, false},
        {"value deleted", false, REG_NOTIFY_CHANGE_LAST_SET, DeleteValue, true},
        {"subtree deleted", false, REG_NOTIFY_CHANGE_NAME, DeleteChild, true},
        {"sibling with a common prefix", true, all, ChangeSibling, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTree(HKEY_CURRENT_USER, "Software\\Watched");
        HKEY k = Create(HKEY_CURRENT_USER, "Software\\Watched");
        Create(k, "Child");
        ASSERT_EQ(RegSetDWORD(k, "existing", 1), ERROR_SUCCESS);
        RegistryWatch watch;
        ASSERT_EQ(watch.Arm(k, c.subtree, c.filter), ERROR_SUCCESS);
        c.change(k);
        // Local writes are delivered before the write returns.
        EXPECT_EQ(watch.Wait(0), c.fires);
    }
}

TEST_F(Registry, WatchIsOneShotAndFiresOnCloseAndDelete) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Once");
    RegistryWatch watch;
    ASSERT_EQ(watch.Arm(k, false, REG_NOTIFY_CHANGE_LAST_SET), ERROR_SUCCESS);
    SetHere(k);
    SetHere(k);
    EXPECT_TRUE(watch.Wait(0));
    EXPECT_FALSE(watch.Wait(0));  // fired once, not twice
    SetHere(k);
    EXPECT_FALSE(watch.Wait(0));  // not re-armed

    // Unrelated writes while armed neither fire it nor make it miss the next change.
    ASSERT_EQ(watch.Arm(k, false, REG_NOTIFY_CHANGE_LAST_SET), ERROR_SUCCESS);
    HKEY other = Create(HKEY_CURRENT_USER, "Software\\Elsewhere");
    for (DWORD i = 0; i < 50; ++i) ASSERT_EQ(RegSetDWORD(other, "v", i), ERROR_SUCCESS);
    EXPECT_FALSE(watch.Wait(0));
    SetHere(k);
    EXPECT_TRUE(watch.Wait(0));

    ASSERT_EQ(watch.Arm(k, false, REG_NOTIFY_CHANGE_LAST_SET), ERROR_SUCCESS);
    watch.Cancel();
    SetHere(k);
    EXPECT_FALSE(watch.Wait(0));

    // Deleting the watched key fires whatever the filter.
    HKEY gone = Create(HKEY_CURRENT_USER, "Software\\Once\\Gone");
    ASSERT_EQ(watch.Arm(gone, false, REG_NOTIFY_CHANGE_LAST_SET), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(k, "Gone"), ERROR_SUCCESS);
    EXPECT_TRUE(watch.Wait(0));

    // Closing the watched handle fires.
    HKEY temp = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Once", 0, KEY_NOTIFY, &temp), ERROR_SUCCESS);
    ASSERT_EQ(watch.Arm(temp, false, REG_NOTIFY_CHANGE_LAST_SET), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(temp), ERROR_SUCCESS);
    EXPECT_TRUE(watch.Wait(0));

    HKEY noNotify = Open(HKEY_CURRENT_USER, "Software\\Once", KEY_QUERY_VALUE);
    EXPECT_EQ(watch.Arm(noNotify, false, REG_NOTIFY_CHANGE_LAST_SET), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, NotifyOnEventHandle) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Evt");
    HANDLE ev = CreateEvent(false, false);
    ASSERT_NE(ev, nullptr);
    ASSERT_EQ(RegNotifyChangeKeyValue(k, TRUE_, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, ev, TRUE_),
              ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    Create(k, "Sub");
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
    EXPECT_EQ(RegNotifyChangeKeyValue(k, TRUE_, 0x40, ev, TRUE_), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegNotifyChangeKeyValue(k, TRUE_, REG_NOTIFY_CHANGE_NAME, nullptr, TRUE_), ERROR_INVALID_PARAMETER);
    CloseHandle(ev);
}

TEST_F(Registry, SynchronousNotifyReturnsAfterTheChange) {
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Sync");
    auto waiter = std::async(std::launch::async, [k] {
        return RegNotifyChangeKeyValue(k, FALSE_, REG_NOTIFY_CHANGE_LAST_SET, nullptr, FALSE_);
    });
    // The waiter registers at an unknown moment: keep changing the key until
    // it has seen a change.
    DWORD n = 0;
    while (waiter.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        ASSERT_EQ(RegSetDWORD(k, "v", ++n), ERROR_SUCCESS);
        ASSERT_LT(n, 1000u);
    }
    EXPECT_EQ(waiter.get(), ERROR_SUCCESS);
    EXPECT_GE(n, 1u);
}

// ---- several processes -----------------------------------------------------------------

constexpr int kValuesPerProcess = 150;

int WriteValues(int who) {
    HKEY k = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr)) {
        return 1;
    }
    for (int i = 0; i < kValuesPerProcess; ++i) {
        const std::string name = "p" + std::to_string(who) + "_" + std::to_string(i);
        if (RegSetDWORD(k, name.c_str(), static_cast<DWORD>(who * 1000 + i))) return 2;
    }
    RegCloseKey(k);
    return 0;
}

TEST_F(Registry, TwoProcessesWriteUnderOneKeyAndBothSurvive) {
    Child child(WriteValues, 2);  // forked before this process opens the hive
    ASSERT_TRUE(child.Started());
    child.Go();
    ASSERT_EQ(WriteValues(1), 0);
    ASSERT_EQ(child.Wait(), 0);

    HKEY k = Open(HKEY_CURRENT_USER, "Software\\Shared");
    for (int who : {1, 2}) {
        for (int i = 0; i < kValuesPerProcess; ++i) {
            const std::string name = "p" + std::to_string(who) + "_" + std::to_string(i);
            DWORD v = 0;
            ASSERT_EQ(RegGetDWORD(k, name.c_str(), &v), ERROR_SUCCESS) << name;
            EXPECT_EQ(v, static_cast<DWORD>(who * 1000 + i));
        }
    }
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 2u * kValuesPerProcess);
}

int WriteOneValue(int) {
    HKEY k = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Watched\\Deep", 0, KEY_SET_VALUE, &k)) return 1;
    if (RegSetString(k, "from", "child")) return 2;
    RegCloseKey(k);
    return 0;
}

TEST_F(Registry, AnotherProcessWriteFiresTheEvent) {
    Child child(WriteOneValue, 0);
    ASSERT_TRUE(child.Started());
    HKEY k = Create(HKEY_CURRENT_USER, "Software\\Watched");
    Create(k, "Deep");
    HANDLE ev = CreateEvent(true, false);
    ASSERT_EQ(RegNotifyChangeKeyValue(k, TRUE_, REG_NOTIFY_CHANGE_LAST_SET, ev, TRUE_), ERROR_SUCCESS);
    RegistryWatch nonSubtree;
    ASSERT_EQ(nonSubtree.Arm(k, false, REG_NOTIFY_CHANGE_LAST_SET), ERROR_SUCCESS);

    const auto start = std::chrono::steady_clock::now();
    child.Go();
    ASSERT_EQ(child.Wait(), 0);
    ASSERT_EQ(WaitForSingleObject(ev, 10000), WAIT_OBJECT_0);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 5000);
    EXPECT_FALSE(nonSubtree.Wait(0));  // the change was below the key

    HKEY deep = Open(k, "Deep");
    std::string s;
    EXPECT_EQ(RegGetString(deep, "from", &s), ERROR_SUCCESS);
    EXPECT_EQ(s, "child");
    CloseHandle(ev);
}

}  // namespace
