#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/registry/reg_key_monitor.h"
#include "core/registry/registry_key.h"
#include "core/tests/child_process.h"

using namespace sys;

namespace {

// Each test works below its own key of HKEY_CURRENT_USER.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = std::string("Software\\TolvexCoreTests\\") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + std::to_string(getpid());
        primary_ = Create(base_ + "\\Primary");
        fallback_ = Create(base_ + "\\Fallback");
        ASSERT_NE(primary_, nullptr);
        ASSERT_NE(fallback_, nullptr);
    }
    void TearDown() override {
        RegCloseKey(primary_);
        RegCloseKey(fallback_);
        RegDeleteKeyTree(HKEY_CURRENT_USER, base_.c_str());
    }
    static HKEY Create(const std::string& path, HKEY root = HKEY_CURRENT_USER) {
        HKEY key = nullptr;
        RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        return key;
    }
    static LSTATUS Raw(HKEY root, const char* sub, const char* name, std::vector<BYTE>* bytes, DWORD* type = nullptr) {
        HKEY key = nullptr;
        LSTATUS rc = RegOpenKeyEx(root, sub, 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS) return rc;
        DWORD size = 0;
        rc = RegQueryValueEx(key, name, nullptr, type, nullptr, &size);
        if (rc == ERROR_SUCCESS && bytes) {
            bytes->resize(size);
            rc = RegQueryValueEx(key, name, nullptr, type, bytes->data(), &size);
        }
        RegCloseKey(key);
        return rc;
    }
    static void Put(HKEY root, const char* sub, const char* name, const void* data, DWORD size, DWORD type) {
        HKEY key = Create(sub, root);
        ASSERT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::string base_;
    HKEY primary_ = nullptr;
    HKEY fallback_ = nullptr;
};

TEST_F(RegistryTest, ValuesOnlyInTheFallbackAreFoundByEveryRead) {
    const DWORD seven = 7;
    Put(fallback_, "Settings", "Count", &seven, 4, REG_DWORD);
    const char list[] = {'x', 0, 0, 0, 'y', 0, 0, 0, 0, 0};  // "x", "y" in UTF-16
    Put(fallback_, "Settings", "List", list, sizeof(list), REG_BINARY);
    CRegistryKey key(primary_, primary_, fallback_, fallback_, "Settings");

    EXPECT_EQ(key.GetDWORD("Count", 99), 7u);
    EXPECT_EQ(key.GetDWORD("Missing", 99), 99u);
    DWORD type = 0, size = 0;
    EXPECT_EQ(key.QueryValueEx("Count", &type, nullptr, &size), ERROR_SUCCESS);  // a size query
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, REG_DWORD);
    DWORD value = 0;
    size = 4;
    EXPECT_EQ(key.QueryValue("Count", reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    DWORD allocated = 0;
    auto buffer = key.QueryAllocValue("Count", &allocated);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(allocated, 4u);
    EXPECT_EQ(key.QueryAllocValue("Missing"), nullptr);
    StringTable strings;
    EXPECT_EQ(key.GetStringList("List", strings), 0);
    ASSERT_EQ(strings.GetCount(), 2);
    EXPECT_EQ(strings.GetString(1), "y");
    EXPECT_EQ(key.QueryValueEx("Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SuccessfulWritesRemoveTheFallbackCopy) {
    const DWORD old = 1;
    Put(fallback_, "Settings", "Count", &old, 4, REG_DWORD);
    CRegistryKey key(primary_, primary_, fallback_, fallback_, "Settings");
    ASSERT_EQ(key.SetDWORD("Count", 2), ERROR_SUCCESS);
    EXPECT_EQ(Raw(fallback_, "Settings", "Count", nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.GetDWORD("Count", 0), 2u);

    // Without a write key the fallback write key takes the value.
    CRegistryKey noWrite(primary_, nullptr, fallback_, fallback_, "Other");
    EXPECT_EQ(noWrite.SetDWORD("Only", 5), ERROR_SUCCESS);
    std::vector<BYTE> bytes;
    EXPECT_EQ(Raw(fallback_, "Other", "Only", &bytes), ERROR_SUCCESS);

    // With neither, writes answer ERROR_CANTWRITE and reads fail.
    CRegistryKey empty;
    EXPECT_EQ(empty.SetValue("v", "x", 1, REG_BINARY), 1013);
    EXPECT_EQ(empty.GetDWORD("v", 3), 3u);
    DWORD size = 0;
    EXPECT_NE(empty.QueryValueEx("v", nullptr, nullptr, &size), ERROR_SUCCESS);

    key.SetDWORD("Both", 1);
    Put(fallback_, "Settings", "Both", &old, 4, REG_DWORD);
    key.DeleteValue("Both");
    EXPECT_EQ(Raw(primary_, "Settings", "Both", nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Raw(fallback_, "Settings", "Both", nullptr), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, StringValuesAndListsHaveTheirByteLayouts) {
    CRegistryKey key(primary_, "Lists");
    StringTable ab;
    ab.AddString("a");
    ab.AddString("b");
    ASSERT_EQ(key.SetStringList("Wide", ab), ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringListA("Narrow", ab), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString("Text", "hé"), ERROR_SUCCESS);
    ASSERT_EQ(key.SetMultiString("Multi", "one\0two\0"), ERROR_SUCCESS);

    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    const Case cases[] = {
        {"Wide", REG_BINARY, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"Narrow", REG_BINARY, {'a', 0, 'b', 0, 0}},
        {"Text", REG_SZ, {'h', 0, 0xE9, 0, 0, 0}},
        {"Multi", REG_BINARY, {'o', 0, 'n', 0, 'e', 0, 0, 0, 't', 0, 'w', 0, 'o', 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes;
        DWORD type = 0;
        ASSERT_EQ(Raw(primary_, "Lists", c.name, &bytes, &type), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }

    StringTable back;
    EXPECT_EQ(key.GetStringList("Wide", back), 0);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetString(0), "a");
    EXPECT_EQ(key.GetStringListA("Narrow", back), 0);
    EXPECT_EQ(back.GetCount(), 2);

    const BYTE seven[7] = {'a', 0, 0, 0, 'b', 0, 0};
    key.SetBinary("Odd", seven, 7);
    back.AddString("stale");
    EXPECT_EQ(key.GetStringList("Odd", back), -1);
    EXPECT_EQ(back.GetCount(), 0);
    EXPECT_EQ(key.GetStringList("Absent", back), static_cast<std::int32_t>(ERROR_FILE_NOT_FOUND));

    // Empty strings inside a wide list are kept; a narrow list ends at the first.
    const BYTE gaps[] = {'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0};
    key.SetBinary("Gaps", gaps, sizeof(gaps));
    EXPECT_EQ(key.GetStringList("Gaps", back), 0);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetString(1), "");
    const BYTE narrowGaps[] = {'a', 0, 0, 'b', 0, 0};
    key.SetBinary("NarrowGaps", narrowGaps, sizeof(narrowGaps));
    EXPECT_EQ(key.GetStringListA("NarrowGaps", back), 0);
    EXPECT_EQ(back.GetCount(), 1);
    StringTable none;
    key.SetStringList("Empty", none);
    EXPECT_EQ(key.GetStringList("Empty", back), 0);
    EXPECT_EQ(back.GetCount(), 0);
}

TEST_F(RegistryTest, ChildKeysAndEnumerationCoverBothKeys) {
    {
        CRegistryKey single(primary_, "Single");
        CRegistryKey child(single, "C");
        EXPECT_EQ(child.ReadKey(), child.WriteKey());  // the parent's read and write are one handle
    }
    CRegistryKey parent(primary_, primary_, fallback_, fallback_, "P");
    {
        CRegistryKey child(parent, "C1");
        EXPECT_NE(child.ReadKey(), nullptr);
        EXPECT_NE(child.FallbackReadKey(), nullptr);
        child.SetDWORD("v", 1);
    }
    Put(fallback_, "P\\C2", "w", "x", 1, REG_BINARY);
    Put(fallback_, "P\\C1", "v", "x", 1, REG_BINARY);
    StringTable names;
    EXPECT_EQ(parent.EnumSubKeys(names), 0);
    ASSERT_EQ(names.GetCount(), 3);
    EXPECT_EQ(names.GetString(0), "C1");
    EXPECT_EQ(names.GetString(1), "C1");  // present in both: listed twice
    EXPECT_EQ(names.GetString(2), "C2");
    CRegistryKey child(parent, "C1");
    StringTable values;
    child.EnumValues(values);
    EXPECT_EQ(values.GetCount(), 2);
    parent.DeleteSubKey("C2");
    EXPECT_NE(Raw(fallback_, "P\\C2", "w", nullptr), ERROR_SUCCESS);
}

TEST_F(RegistryTest, KeyTreesAreDeletedAndCopied) {
    const DWORD one = 1;
    Put(primary_, "Tree\\A\\B\\C", "deep", &one, 4, REG_DWORD);
    Put(primary_, "Tree", "top", "hello", 5, REG_BINARY);
    Put(primary_, "Tree\\A", "mid", &one, 4, REG_DWORD);
    HKEY tree = nullptr;
    ASSERT_EQ(RegOpenKeyEx(primary_, "Tree", 0, KEY_ALL_ACCESS, &tree), ERROR_SUCCESS);

    ASSERT_EQ(RegCopyKeyTree(tree, primary_, "Copy"), ERROR_SUCCESS);
    std::vector<BYTE> bytes;
    DWORD type = 0;
    EXPECT_EQ(Raw(primary_, "Copy\\A\\B\\C", "deep", &bytes, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(Raw(primary_, "Copy", "top", &bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");

    // Copying a key into a subkey of itself copies the tree once.
    ASSERT_EQ(RegCopyKeyTree(tree, tree, "Backup"), ERROR_SUCCESS);
    EXPECT_EQ(Raw(tree, "Backup\\A\\B\\C", "deep", nullptr), ERROR_SUCCESS);
    HKEY nested = nullptr;
    EXPECT_NE(RegOpenKeyEx(tree, "Backup\\Backup", 0, KEY_READ, &nested), ERROR_SUCCESS);
    RegCloseKey(tree);

    EXPECT_EQ(RegDeleteKeyTree(primary_, "Tree"), ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyEx(primary_, "Tree", 0, KEY_READ, &nested), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyTree(primary_, "Tree"), ERROR_FILE_NOT_FOUND);
}

struct Signal {
    std::mutex m;
    std::condition_variable cv;
    int fired = 0;
    static void Callback(std::uintptr_t user) {
        auto* s = reinterpret_cast<Signal*>(user);
        std::lock_guard<std::mutex> l(s->m);
        ++s->fired;
        s->cv.notify_all();
    }
    bool WaitFor(int n, std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, limit, [&] { return fired >= n; });
    }
};

TEST_F(RegistryTest, MonitorFiresOnAnotherProcessWrite) {
    HKEY watched = Create(base_ + "\\Watched\\Sub");
    ASSERT_NE(watched, nullptr);
    RegCloseKey(watched);
    Signal signal;
    RegKeyMonitor monitor;
    ASSERT_EQ(monitor.Start(HKEY_CURRENT_USER, (base_ + "\\Watched").c_str(), &Signal::Callback,
                            reinterpret_cast<std::uintptr_t>(&signal)),
              1);
    ASSERT_EQ(RunInChildProcess("registry-write:" + base_ + "\\Watched\\Sub"), 0);
    EXPECT_TRUE(signal.WaitFor(1));
    // The watch is re-armed after each change: later writes fire again. (A
    // write between the callback and the re-arm is folded into the last burst,
    // so write until one is seen.)
    bool again = false;
    for (int attempt = 0; attempt < 50 && !again; ++attempt) {
        ASSERT_EQ(RunInChildProcess("registry-write:" + base_ + "\\Watched"), 0);
        again = signal.WaitFor(2, std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(again);
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
}

TEST_F(RegistryTest, MonitorStartRefusesBadArgumentsAndStopsWithoutAKey) {
    RegKeyMonitor monitor;
    EXPECT_EQ(monitor.Start(nullptr, "x", nullptr, 0), 0);
    EXPECT_EQ(monitor.Start(HKEY_CURRENT_USER, nullptr, nullptr, 0), 0);
    EXPECT_EQ(monitor.Start(HKEY_CURRENT_USER, std::string(260, 'k').c_str(), nullptr, 0), 0);
    // A missing key: the thread waits only for the stop event.
    ASSERT_EQ(monitor.Start(HKEY_CURRENT_USER, (base_ + "\\NotThere").c_str(), nullptr, 0), 1);
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
}

}  // namespace
