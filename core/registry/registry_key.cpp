#include "core/registry/registry_key.h"

#include <cstring>
#include <vector>

#include "platform/system/text.h"

using namespace sys;

namespace {

constexpr REGSAM kWriteAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
// Name buffers: 512 UTF-16 units for enumeration, 260 for tree walks. The
// platform counts UTF-8 bytes, up to 3 per unit.
constexpr DWORD kEnumNameBytes = 512 * 3 + 1;
constexpr DWORD kTreeNameBytes = 260 * 3 + 1;

LSTATUS OpenKey(HKEY root, const char* subkey, REGSAM access, HKEY* out) {
    *out = nullptr;
    if (!root) return ERROR_INVALID_HANDLE;
    return RegOpenKeyEx(root, subkey, 0, access, out);
}

LSTATUS CreateKey(HKEY root, const char* subkey, REGSAM access, HKEY* out) {
    *out = nullptr;
    if (!root) return ERROR_INVALID_HANDLE;
    return RegCreateKeyEx(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, out, nullptr);
}

LSTATUS QueryOne(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size) {
    if (!key) return ERROR_INVALID_HANDLE;
    return RegQueryValueEx(key, name, nullptr, type, data, size);
}

void AppendUnits(std::string& bytes, const std::u16string& units) {
    for (char16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    bytes.push_back('\0');
    bytes.push_back('\0');
}

void EnumNames(HKEY key, bool values, StringTable& table) {
    if (!key) return;
    std::vector<char> name(kEnumNameBytes);
    for (DWORD index = 0;; ++index) {
        DWORD cch = kEnumNameBytes;
        const LSTATUS rc = values ? RegEnumValue(key, index, name.data(), &cch, nullptr, nullptr, nullptr, nullptr)
                                  : RegEnumKeyEx(key, index, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) break;
        table.AddString(std::string(name.data(), cch));
    }
}

}  // namespace

std::string PackStringList(const StringTable& table) {
    std::string bytes;
    for (const std::string* s : table)
        if (s) AppendUnits(bytes, Utf8ToUtf16(*s));
    bytes.push_back('\0');
    bytes.push_back('\0');
    return bytes;
}

std::string PackStringListA(const StringTable& table) {
    std::string bytes;
    for (const std::string* s : table) {
        if (!s) continue;
        bytes.append(*s);
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    return bytes;
}

// ---- construction -----------------------------------------------------------------

CRegistryKey::CRegistryKey(HKEY root, const char* subkey) : path_(subkey ? subkey : "") {
    if (CreateKey(root, subkey, kWriteAccess, &write_) == ERROR_SUCCESS) {
        read_ = write_;
    } else {
        OpenKey(root, subkey, KEY_READ, &read_);
    }
}

CRegistryKey::CRegistryKey(const CRegistryKey& parent, const char* subkey) : path_(subkey ? subkey : "") {
    if (parent.write_) CreateKey(parent.write_, subkey, kWriteAccess, &write_);
    if (parent.fallbackWrite_) CreateKey(parent.fallbackWrite_, subkey, kWriteAccess, &fallbackWrite_);
    if (write_ && parent.read_ == parent.write_) read_ = write_;
    else if (parent.read_) OpenKey(parent.read_, subkey, KEY_READ, &read_);
    if (fallbackWrite_ && parent.fallbackRead_ == parent.fallbackWrite_) fallbackRead_ = fallbackWrite_;
    else if (parent.fallbackRead_) OpenKey(parent.fallbackRead_, subkey, KEY_READ, &fallbackRead_);
}

CRegistryKey::CRegistryKey(HKEY readRoot, HKEY writeRoot, HKEY fallbackReadRoot, HKEY fallbackWriteRoot,
                           const char* subkey)
    : path_(subkey ? subkey : "") {
    // The write keys first, so that a read key on the same root finds the
    // key the write key has just created.
    CreateWriteKey(writeRoot, subkey);
    CreateFallbackWriteKey(fallbackWriteRoot, subkey);
    OpenReadKey(readRoot, subkey);
    OpenFallbackReadKey(fallbackReadRoot, subkey);
}

CRegistryKey::~CRegistryKey() {
    HKEY keys[4] = {read_, fallbackRead_, write_, fallbackWrite_};
    for (int i = 0; i < 4; ++i) {
        if (!keys[i]) continue;
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || keys[j] == keys[i];
        if (!seen) RegCloseKey(keys[i]);
    }
}

void CRegistryKey::CloseIfUnused(HKEY old) {
    if (!old) return;
    if (old == read_ || old == fallbackRead_ || old == write_ || old == fallbackWrite_) return;
    RegCloseKey(old);
}

LSTATUS CRegistryKey::Replace(HKEY& slot, HKEY root, const char* subkey, bool create) {
    HKEY fresh = nullptr;
    const LSTATUS rc = create ? CreateKey(root, subkey, kWriteAccess, &fresh) : OpenKey(root, subkey, KEY_READ, &fresh);
    if (rc != ERROR_SUCCESS) return rc;
    HKEY old = slot;
    slot = fresh;
    CloseIfUnused(old);
    return rc;
}

LSTATUS CRegistryKey::OpenReadKey(HKEY root, const char* subkey) { return Replace(read_, root, subkey, false); }
LSTATUS CRegistryKey::CreateWriteKey(HKEY root, const char* subkey) { return Replace(write_, root, subkey, true); }
LSTATUS CRegistryKey::OpenFallbackReadKey(HKEY root, const char* subkey) {
    return Replace(fallbackRead_, root, subkey, false);
}
LSTATUS CRegistryKey::CreateFallbackWriteKey(HKEY root, const char* subkey) {
    return Replace(fallbackWrite_, root, subkey, true);
}

// ---- reads ------------------------------------------------------------------------------

LSTATUS CRegistryKey::QueryValueEx(const char* name, DWORD* type, BYTE* data, DWORD* size) const {
    LSTATUS rc = QueryOne(read_, name, type, data, size);
    if (rc != ERROR_SUCCESS && fallbackRead_) rc = QueryOne(fallbackRead_, name, type, data, size);
    if (!data && rc == ERROR_MORE_DATA) rc = ERROR_SUCCESS;
    return rc;
}

LSTATUS CRegistryKey::QueryValue(const char* name, BYTE* data, DWORD* size) const {
    return QueryValueEx(name, nullptr, data, size);
}

LSTATUS CRegistryKey::QueryValueA(const char* name, DWORD* type, BYTE* data, DWORD* size) const {
    return QueryValueEx(name, type, data, size);
}

std::unique_ptr<BYTE[]> CRegistryKey::QueryAllocValue(const char* name, DWORD* sizeOut) const {
    HKEY source = nullptr;
    DWORD size = 0;
    for (HKEY key : {read_, fallbackRead_}) {
        if (!key) continue;
        size = 0;
        const LSTATUS rc = RegQueryValueEx(key, name, nullptr, nullptr, nullptr, &size);
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
            source = key;
            break;
        }
    }
    if (!source) return nullptr;
    std::unique_ptr<BYTE[]> buffer(new BYTE[size ? size : 1]());
    DWORD got = size;
    if (RegQueryValueEx(source, name, nullptr, nullptr, buffer.get(), &got) != ERROR_SUCCESS) return nullptr;
    if (sizeOut) *sizeOut = got;
    return buffer;
}

DWORD CRegistryKey::GetDWORD(const char* name, DWORD defaultValue) const {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (QueryValueEx(name, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) return defaultValue;
    return value;
}

std::int32_t CRegistryKey::GetStringList(const char* name, StringTable& table) const {
    table.RemoveAll();
    table.SetOwnsElements(true);
    DWORD size = 0;
    LSTATUS rc = QueryValueEx(name, nullptr, nullptr, &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
    if (size % 2 != 0) return -1;
    std::vector<BYTE> bytes(size ? size : 2);
    DWORD got = size;
    rc = QueryValueEx(name, nullptr, bytes.data(), &got);
    if (rc != ERROR_SUCCESS) return rc;
    const std::size_t units = got / 2;
    auto unitAt = [&](std::size_t i) { return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    std::size_t pos = 0;
    while (pos < units) {
        if (pos == units - 1 && unitAt(pos) == 0) break;  // the list's terminator
        std::u16string s;
        std::size_t end = pos;
        while (end < units && unitAt(end) != 0) s.push_back(unitAt(end++));
        table.AddString(Utf16ToUtf8(s));
        pos = end + 1;
    }
    return 0;
}

std::int32_t CRegistryKey::GetStringListA(const char* name, StringTable& table) const {
    table.RemoveAll();
    table.SetOwnsElements(true);
    DWORD size = 0;
    LSTATUS rc = QueryValueEx(name, nullptr, nullptr, &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
    std::vector<BYTE> bytes(size ? size : 1);
    DWORD got = size;
    rc = QueryValueEx(name, nullptr, bytes.data(), &got);
    if (rc != ERROR_SUCCESS) return rc;
    std::size_t pos = 0;
    while (pos < got) {
        std::size_t end = pos;
        while (end < got && bytes[end] != 0) ++end;
        if (end == pos) break;  // the first empty string ends the list
        table.AddString(std::string(reinterpret_cast<const char*>(bytes.data()) + pos, end - pos));
        pos = end + 1;
    }
    return 0;
}

std::int32_t CRegistryKey::EnumSubKeys(StringTable& table) const {
    EnumNames(read_, false, table);
    EnumNames(fallbackRead_, false, table);
    return 0;
}

std::int32_t CRegistryKey::EnumValues(StringTable& table) const {
    EnumNames(read_, true, table);
    EnumNames(fallbackRead_, true, table);
    return 0;
}

// ---- writes -----------------------------------------------------------------------------

LSTATUS CRegistryKey::SetValue(const char* name, const void* data, DWORD size, DWORD type) {
    LSTATUS rc = ERROR_CANTWRITE;
    if (write_) rc = RegSetValueEx(write_, name, 0, type, static_cast<const BYTE*>(data), size);
    if (fallbackWrite_) {
        if (rc != ERROR_SUCCESS) return RegSetValueEx(fallbackWrite_, name, 0, type, static_cast<const BYTE*>(data), size);
        RegDeleteValue(fallbackWrite_, name);
    }
    return rc;
}

LSTATUS CRegistryKey::SetDWORD(const char* name, DWORD value) { return SetValue(name, &value, sizeof(value), REG_DWORD); }

LSTATUS CRegistryKey::SetBinary(const char* name, const void* data, DWORD size) {
    return SetValue(name, data, size, REG_BINARY);
}

LSTATUS CRegistryKey::SetString(const char* name, const std::string& text) {
    std::string bytes;
    AppendUnits(bytes, Utf8ToUtf16(text));
    return SetValue(name, bytes.data(), static_cast<DWORD>(bytes.size()), REG_SZ);
}

LSTATUS CRegistryKey::SetStringA(const char* name, const std::string& text) { return SetString(name, text); }

LSTATUS CRegistryKey::SetMultiString(const char* name, const char* list) {
    StringTable table;
    if (list) {
        for (const char* p = list; *p; p += std::strlen(p) + 1) table.AddString(p);
    }
    return SetStringList(name, table);
}

LSTATUS CRegistryKey::SetStringList(const char* name, const StringTable& table) {
    const std::string bytes = PackStringList(table);
    return SetValue(name, bytes.data(), static_cast<DWORD>(bytes.size()), REG_BINARY);
}

LSTATUS CRegistryKey::SetStringListA(const char* name, const StringTable& table) {
    const std::string bytes = PackStringListA(table);
    return SetValue(name, bytes.data(), static_cast<DWORD>(bytes.size()), REG_BINARY);
}

void CRegistryKey::DeleteValue(const char* name) {
    if (fallbackWrite_) RegDeleteValue(fallbackWrite_, name);
    if (write_) RegDeleteValue(write_, name);
}

void CRegistryKey::DeleteSubKey(const char* name) {
    if (fallbackWrite_) RegDeleteKey(fallbackWrite_, name);
    if (write_) RegDeleteKey(write_, name);
}

// ---- tree operations ------------------------------------------------------------------

LSTATUS RegDeleteKeyTree(HKEY root, const char* subkey) {
    HKEY key = nullptr;
    LSTATUS rc = OpenKey(root, subkey, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) return rc;
    StringTable names;
    std::vector<char> name(kTreeNameBytes);
    for (DWORD index = 0;; ++index) {
        DWORD cch = kTreeNameBytes;
        if (RegEnumKeyEx(key, index, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.AddString(std::string(name.data(), cch));
    }
    for (const std::string* child : names) RegDeleteKeyTree(key, child->c_str());
    RegCloseKey(key);
    return RegDeleteKey(root, subkey);
}

LSTATUS RegCopyKeyTree(HKEY source, HKEY destRoot, const char* subkey) {
    if (!source || !destRoot || !subkey) return ERROR_INVALID_PARAMETER;
    HKEY dest = nullptr;
    LSTATUS rc = CreateKey(destRoot, subkey, KEY_ALL_ACCESS, &dest);
    if (rc != ERROR_SUCCESS) return rc;

    std::vector<char> name(kTreeNameBytes);
    std::vector<BYTE> data;
    for (DWORD index = 0; rc == ERROR_SUCCESS; ++index) {
        DWORD cch = kTreeNameBytes;
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS e = RegEnumValue(source, index, name.data(), &cch, nullptr, &type, nullptr, &size);
        if (e == ERROR_NO_MORE_ITEMS) break;
        if (e != ERROR_SUCCESS) {
            rc = e;
            break;
        }
        data.assign(size ? size : 1, 0);
        cch = kTreeNameBytes;
        e = RegEnumValue(source, index, name.data(), &cch, nullptr, &type, data.data(), &size);
        if (e == ERROR_SUCCESS) e = RegSetValueEx(dest, std::string(name.data(), cch).c_str(), 0, type, data.data(), size);
        if (e != ERROR_SUCCESS) rc = e;
    }

    const std::size_t newLength = std::strlen(subkey);
    for (DWORD index = 0; rc == ERROR_SUCCESS; ++index) {
        DWORD cch = kTreeNameBytes;
        LSTATUS e = RegEnumKeyEx(source, index, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS) break;
        if (e != ERROR_SUCCESS) {
            rc = e;
            break;
        }
        const std::string child(name.data(), cch);
        // Copying a key into a subkey of itself: never copy the copy.
        if (destRoot == source && child.size() <= newLength &&
            EqualsNoCase(child, std::string_view(subkey, child.size())))
            continue;
        HKEY childKey = nullptr;
        e = RegOpenKeyEx(source, child.c_str(), 0, KEY_READ, &childKey);
        if (e == ERROR_SUCCESS) {
            e = RegCopyKeyTree(childKey, dest, child.c_str());
            RegCloseKey(childKey);
        }
        if (e != ERROR_SUCCESS) rc = e;
    }
    RegCloseKey(dest);
    return rc;
}
