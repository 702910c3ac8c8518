// Registry access through a key pair: a read key with a fallback read key,
// and a write key with a fallback write key. Reads try the read key first and
// the fallback second; a successful write removes the value from the fallback
// write key so no stale copy is left there.
//
// String lists are stored as one REG_BINARY value: each string with its
// terminator, then one more terminator. Wide lists hold UTF-16 code units
// (2 + sum(2 x length + 2) bytes), narrow lists bytes (1 + sum(length + 1)).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/containers/string_table.h"
#include "platform/system/registry.h"
#include "platform/system/wintypes.h"

class CRegistryKey {
public:
    // Four null handles and no path.
    CRegistryKey() = default;
    // Creates or opens root\subkey as the write key; the read key is that
    // handle, or root\subkey opened for reading when it could not be created.
    CRegistryKey(sys::HKEY root, const char* subkey);
    // subkey below each of the parent's keys (see the class comment).
    CRegistryKey(const CRegistryKey& parent, const char* subkey);
    CRegistryKey(sys::HKEY readRoot, sys::HKEY writeRoot, sys::HKEY fallbackReadRoot, sys::HKEY fallbackWriteRoot,
                 const char* subkey);
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;
    ~CRegistryKey();

    // Each returns the Windows error code; on success the old handle is
    // closed and replaced, on failure it stays.
    sys::LSTATUS OpenReadKey(sys::HKEY root, const char* subkey);
    sys::LSTATUS CreateWriteKey(sys::HKEY root, const char* subkey);
    sys::LSTATUS OpenFallbackReadKey(sys::HKEY root, const char* subkey);
    sys::LSTATUS CreateFallbackWriteKey(sys::HKEY root, const char* subkey);

    // ---- reads (read key, then fallback read key) ----------------------------
    // A size query (null data) that ends in ERROR_MORE_DATA counts as success.
    sys::LSTATUS QueryValueEx(const char* name, sys::DWORD* type, sys::BYTE* data, sys::DWORD* size) const;
    sys::LSTATUS QueryValue(const char* name, sys::BYTE* data, sys::DWORD* size) const;
    sys::LSTATUS QueryValueA(const char* name, sys::DWORD* type, sys::BYTE* data, sys::DWORD* size) const;
    // The value's bytes, read from the key that answered the size query, or
    // null when neither key has it.
    std::unique_ptr<sys::BYTE[]> QueryAllocValue(const char* name, sys::DWORD* size = nullptr) const;
    // The 4-byte value whatever its type, or `defaultValue`.
    sys::DWORD GetDWORD(const char* name, sys::DWORD defaultValue) const;
    // 0, a Windows error code, or -1 when the stored size is odd.
    std::int32_t GetStringList(const char* name, StringTable& table) const;
    std::int32_t GetStringListA(const char* name, StringTable& table) const;
    // Appends the subkey (value) names of the read key, then of the fallback
    // read key; a name in both is appended twice. Returns 0.
    std::int32_t EnumSubKeys(StringTable& table) const;
    std::int32_t EnumValues(StringTable& table) const;

    // ---- writes ----------------------------------------------------------------
    // ERROR_CANTWRITE (1013) without write key; see the class comment.
    sys::LSTATUS SetValue(const char* name, const void* data, sys::DWORD size, sys::DWORD type);
    sys::LSTATUS SetDWORD(const char* name, sys::DWORD value);
    sys::LSTATUS SetBinary(const char* name, const void* data, sys::DWORD size);
    // REG_SZ as UTF-16 with its terminator (2 x length + 2 bytes).
    sys::LSTATUS SetString(const char* name, const std::string& text);
    // The narrow form; stored the way the system stores every REG_SZ, so both
    // forms read back alike.
    sys::LSTATUS SetStringA(const char* name, const std::string& text);
    // A double-terminated list of UTF-8 strings ("a\0b\0\0"), stored as a wide list.
    sys::LSTATUS SetMultiString(const char* name, const char* list);
    sys::LSTATUS SetStringList(const char* name, const StringTable& table);
    sys::LSTATUS SetStringListA(const char* name, const StringTable& table);

    // From the fallback write key (when present) and from the write key.
    void DeleteValue(const char* name);
    void DeleteSubKey(const char* name);

    sys::HKEY ReadKey() const { return read_; }
    sys::HKEY FallbackReadKey() const { return fallbackRead_; }
    sys::HKEY WriteKey() const { return write_; }
    sys::HKEY FallbackWriteKey() const { return fallbackWrite_; }
    const std::string& Path() const { return path_; }

private:
    sys::LSTATUS Replace(sys::HKEY& slot, sys::HKEY root, const char* subkey, bool create);
    void CloseIfUnused(sys::HKEY old);

    sys::HKEY read_ = nullptr;
    sys::HKEY fallbackRead_ = nullptr;
    sys::HKEY write_ = nullptr;
    sys::HKEY fallbackWrite_ = nullptr;
    std::string path_;
};

// Wide and narrow string-list packing (exposed for callers that store lists
// elsewhere).
std::string PackStringList(const StringTable& table);
std::string PackStringListA(const StringTable& table);

// Deletes root\subkey and everything below it. The error of opening the
// key, or the result of deleting it after its subkeys.
sys::LSTATUS RegDeleteKeyTree(sys::HKEY root, const char* subkey);
// Creates destRoot\subkey and copies every value and subkey of `source`
// into it. 0, or the error of the registry call that failed.
sys::LSTATUS RegCopyKeyTree(sys::HKEY source, sys::HKEY destRoot, const char* subkey);
