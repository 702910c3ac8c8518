// CDIBFactory: the one process-wide maker of bitmaps. It serialises all
// handle traffic on one re-entrant lock, keeps a registry mapping each pixel
// buffer to the bitmaps that use it (so that a request over an existing
// buffer shares it instead of copying), records allocation failures and can
// report the bitmaps alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib.h"

class CDIBFactory {
public:
    struct RegistryEntry {
        CDIBPtr dib;
        std::size_t imageSize;
    };
    using RegistryList = std::vector<RegistryEntry*>;

    CDIBFactory();
    ~CDIBFactory();
    CDIBFactory(const CDIBFactory&) = delete;
    CDIBFactory& operator=(const CDIBFactory&) = delete;

    CDIBPtr GetDIB(int width, int height, int bpp, int paletteEntries = 0,
                   const RGBQUAD* palette = nullptr, std::uint8_t* existing = nullptr,
                   bool grey = false, std::int32_t flags = 0);
    CDIBPtr GetGrayDIB(int width, int height, std::uint8_t* existing = nullptr);
    CDIBPtr GetSubDIB(int width, int height, int bpp, int paletteEntries, const RGBQUAD* palette,
                      bool grey, const CDIBPtr& parent, std::size_t offset);
    // Takes over `header` (DIBAllocArray) and, when not registered, `pixels`.
    CDIBPtr GetDIBFromHeader(BITMAPINFO* header, std::uint8_t* pixels);
    CDIBPtr GetDIBFromHGLOBAL(HGLOBAL block, bool copy);
    // A bitmap over a DIB section (see CDIB's section constructor). A 32-bpp
    // section whose memory no registered bitmap uses is deleted after its
    // pixels were copied; other sections then belong to the bitmap. Empty for
    // a null or unreadable handle.
    CDIBPtr GetDIBFromHBITMAP(gdi::HBITMAP bitmap);
    // One bitmap record from an archive or a file (CDIB::LoadFromArchive),
    // read under the factory's lock; empty (and the failure flag set) for a
    // refused, short or unreadable record. `available`: the bytes left in
    // the archive's source, when known.
    CDIBPtr GetDIBFromArchive(cereal::BinaryInputArchive& archive, bool forceStrips,
                              std::uint64_t available = std::numeric_limits<std::uint64_t>::max());
    CDIBPtr GetDIBFromFile(std::filesystem::path path, bool forceStrips);
    CDIBPtr CloneDIB(const CDIBPtr& source);
    CDIBPtr RegisterDIB(const CDIBPtr& dib);
    void UnregisterDIB(const void* key, std::size_t imageSize);
    bool HasAllocationFailed();
    void ClearAllocationFailed();
    void ReportDIBs();

    // Callers switch these directly.
    std::int32_t m_stripsAllowed = 0;

    std::recursive_mutex& Lock() { return m_lock; }
    // Number of registry lists (buffers) and entries, for diagnostics.
    std::size_t RegisteredBufferCount();
    std::size_t RegisteredEntryCount(const void* key);

    // Removes the registry entry of exactly this bitmap (used by handle
    // release when only the registry still holds it).
    void UnregisterBitmap(const CDIB* dib);

private:
    void DropNode(std::map<const void*, RegistryList*>::iterator it);

    std::recursive_mutex m_lock;
    std::int32_t m_allocationFailed = 0;
    std::map<const void*, RegistryList*> m_registry;
};

std::int32_t CreateDIBFactory();
std::shared_ptr<CDIBFactory> GetDIBFactory();
std::int32_t DestroyDIBFactory();

// A contiguous bitmap (the same handle) for an empty or contiguous one, a
// contiguous copy for a striped one.
CDIBPtr MakeContiguousDIB(const CDIBPtr& dib);

// Debugger output of the bitmap code (sys::DebugOutString). Tests may install
// a sink that receives every line instead.
void DIBDebugOut(const std::string& text);
void DIBSetDebugSink(std::function<void(const std::string&)> sink);
