#include "common/pimage/bitmap/dib_factory.h"

#include "platform/par/par.h"
#include "platform/system/eventlog.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

std::mutex g_factoryHandleLock;
std::shared_ptr<CDIBFactory> g_factoryHandle;
// The factory every handle operation uses; null when none exists.
std::atomic<CDIBFactory*> g_factory{nullptr};

std::mutex g_sinkLock;
std::function<void(const std::string&)> g_sink;

std::string Format(const char* fmt, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

class FactoryLock {
public:
    FactoryLock() : m_factory(g_factory.load()) {
        if (m_factory) m_factory->Lock().lock();
    }
    ~FactoryLock() {
        if (m_factory) m_factory->Lock().unlock();
    }
    CDIBFactory* factory() const { return m_factory; }

private:
    CDIBFactory* m_factory;
};

}  // namespace

void DIBDebugOut(const std::string& text) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lk(g_sinkLock);
        sink = g_sink;
    }
    if (sink) {
        sink(text);
        return;
    }
    sys::DebugOutString(text);
}

void DIBSetDebugSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lk(g_sinkLock);
    g_sink = std::move(sink);
}

// ---- CDIBPtr ------------------------------------------------------------------

CDIBPtr::CDIBPtr(CDIB* dib) { Reset(dib); }

CDIBPtr::CDIBPtr(const CDIBPtr& other) { *this = other; }

CDIBPtr::CDIBPtr(CDIBPtr&& other) noexcept : m_rep(other.m_rep) { other.m_rep = nullptr; }

CDIBPtr& CDIBPtr::operator=(const CDIBPtr& other) {
    FactoryLock lock;
    if (m_rep == other.m_rep) return *this;
    Release();
    m_rep = other.m_rep;
    AddRef();
    return *this;
}

CDIBPtr& CDIBPtr::operator=(CDIBPtr&& other) noexcept {
    if (this == &other) return *this;
    FactoryLock lock;
    if (m_rep == other.m_rep) {
        other.Release();
        return *this;
    }
    Release();
    m_rep = other.m_rep;
    other.m_rep = nullptr;
    return *this;
}

CDIBPtr::~CDIBPtr() { Release(); }

void CDIBPtr::Reset(CDIB* dib) {
    FactoryLock lock;
    Release();
    if (dib) {
        m_rep = new CDIBRep{dib, {0}};
        AddRef();
    }
}

void CDIBPtr::AddRef() {
    FactoryLock lock;
    if (m_rep) m_rep->count.fetch_add(1);
}

void CDIBPtr::Release() {
    if (!m_rep) return;
    FactoryLock lock;
    CDIBRep* rep = m_rep;
    m_rep = nullptr;
    const std::int32_t left = rep->count.fetch_sub(1) - 1;
    if (left == 1) {
        // Only the registry may still hold it: dropping that entry destroys it.
        if (lock.factory()) lock.factory()->UnregisterBitmap(rep->dib);
    } else if (left == 0) {
        CDIB* dib = rep->dib;
        delete rep;
        delete dib;
    }
}

// ---- process-wide factory ---------------------------------------------------------

std::int32_t CreateDIBFactory() {
    std::lock_guard<std::mutex> lk(g_factoryHandleLock);
    if (!g_factoryHandle) {
        g_factoryHandle = std::make_shared<CDIBFactory>();
        g_factory.store(g_factoryHandle.get());
    }
    return 1;
}

std::shared_ptr<CDIBFactory> GetDIBFactory() {
    std::lock_guard<std::mutex> lk(g_factoryHandleLock);
    return g_factoryHandle;
}

std::int32_t DestroyDIBFactory() {
    std::shared_ptr<CDIBFactory> last;
    {
        std::lock_guard<std::mutex> lk(g_factoryHandleLock);
        last = std::move(g_factoryHandle);
        g_factoryHandle.reset();
    }
    return 1;  // `last` goes here; the factory dies with its last copy
}

// ---- CDIBFactory -------------------------------------------------------------------

CDIBFactory::CDIBFactory() = default;

CDIBFactory::~CDIBFactory() {
    CDIBFactory* self = this;
    g_factory.compare_exchange_strong(self, nullptr);
    // Bitmaps still registered are released one by one; handles held
    // elsewhere keep theirs alive until they go.
    auto registry = std::move(m_registry);
    m_registry.clear();
    for (auto& [key, list] : registry) {
        if (!list) continue;
        for (RegistryEntry* e : *list) delete e;
        delete list;
    }
}

void CDIBFactory::DropNode(std::map<const void*, RegistryList*>::iterator it) {
    RegistryList* list = it->second;
    m_registry.erase(it);
    if (list) {
        for (RegistryEntry* e : *list) delete e;
        delete list;
    }
}

CDIBPtr CDIBFactory::GetDIB(int width, int height, int bpp, int paletteEntries,
                            const RGBQUAD* palette, std::uint8_t* existing, bool grey,
                            std::int32_t flags) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (existing) {
        auto it = m_registry.find(existing);
        if (it != m_registry.end()) {
            RegistryList* list = it->second;
            if (list && width > 0 && height > 0) {
                const std::size_t wanted = static_cast<std::size_t>(height) *
                                           static_cast<std::size_t>(DIBContiguousStride(width, bpp));
                for (RegistryEntry* e : *list)
                    if (e && e->imageSize == wanted) return e->dib;
                if (!list->empty() && list->front() && !list->front()->dib.IsEmpty()) {
                    const RegistryEntry* first = list->front();
                    // A view larger than the shared buffer would read past it.
                    if (wanted > first->imageSize) {
                        m_allocationFailed = 1;
                        return {};
                    }
                    try {
                        CDIBPtr sub(new CDIB(CDIB::SubBitmapTag{}, width, height, bpp, paletteEntries,
                                             palette, grey, first->dib, 0));
                        list->push_back(new RegistryEntry{sub, sub->GetImageSize()});
                        return sub;
                    } catch (...) {
                        m_allocationFailed = 1;
                        return {};
                    }
                }
            }
            if (list == nullptr || list->empty() || list->front() == nullptr ||
                list->front()->dib.IsEmpty())
                DropNode(it);
        }
    }
    CDIB* dib = nullptr;
    try {
        dib = new CDIB(width, height, bpp, paletteEntries, palette, existing, grey,
                       m_stripsAllowed != 0, flags);
    } catch (...) {
        dib = nullptr;
    }
    if (!dib) {
        m_allocationFailed = 1;
        // In floating point: the sizes refused here can pass any integer type.
        const double kb = (static_cast<double>(width) * bpp * height + 4096) / 8192;
        const int shownKb = kb < static_cast<double>(INT_MAX) ? static_cast<int>(kb) : INT_MAX;
        DIBDebugOut(Format("CDIBFactory::GetDIB: DIB allocation failed (%d x %d x %d BPP - %d KB)\n",
                           width, height, bpp, shownKb));
        ReportDIBs();
        return {};
    }
    CDIBPtr handle(dib);
    const void* key = dib->GetBufferKey();
    auto it = m_registry.find(key);
    if (it != m_registry.end()) DropNode(it);
    m_registry[key] = new RegistryList{new RegistryEntry{handle, dib->GetImageSize()}};
    return handle;
}

CDIBPtr CDIBFactory::GetGrayDIB(int width, int height, std::uint8_t* existing) {
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i) {
        auto v = static_cast<sys::BYTE>(i);
        palette[i] = RGBQUAD{v, v, v, 0};
    }
    return GetDIB(width, height, 8, 256, palette, existing, false, 0);
}

CDIBPtr CDIBFactory::GetSubDIB(int width, int height, int bpp, int paletteEntries,
                               const RGBQUAD* palette, bool grey, const CDIBPtr& parent,
                               std::size_t offset) {
    if (parent.IsEmpty() || parent->GetBits() == nullptr) return {};
    // The view must lie inside the parent's pixel block.
    const std::size_t wanted = static_cast<std::size_t>(height > 0 ? height : 0) *
                               static_cast<std::size_t>(DIBContiguousStride(width > 0 ? width : 0, bpp));
    if (offset > parent->GetImageSize() || wanted > parent->GetImageSize() - offset) return {};
    CDIBPtr sub;
    try {
        sub.Reset(new CDIB(CDIB::SubBitmapTag{}, width, height, bpp, paletteEntries, palette, grey,
                           parent, offset));
    } catch (...) {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        m_allocationFailed = 1;
        return {};
    }
    return RegisterDIB(sub);
}

CDIBPtr CDIBFactory::GetDIBFromHeader(BITMAPINFO* header, std::uint8_t* pixels) {
    if (!pixels || !header) {
        DIBFreeArray(header);
        return {};
    }
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    auto it = m_registry.find(pixels);
    if (it != m_registry.end()) {
        RegistryList* list = it->second;
        const auto& h = header->bmiHeader;
        const std::size_t wanted =
            static_cast<std::size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight) *
            static_cast<std::size_t>(DIBContiguousStride(h.biWidth < 0 ? -h.biWidth : h.biWidth, h.biBitCount));
        if (list) {
            for (RegistryEntry* e : *list) {
                if (e && e->imageSize == wanted) {
                    DIBFreeArray(header);
                    return e->dib;
                }
            }
            if (!list->empty() && list->front() && !list->front()->dib.IsEmpty()) {
                try {
                    CDIBPtr over(new CDIB(CDIB::OverParentTag{}, header, list->front()->dib));
                    list->push_back(new RegistryEntry{over, over->GetImageSize()});
                    return over;
                } catch (...) {
                    DIBFreeArray(header);
                    m_allocationFailed = 1;
                    return {};
                }
            }
        }
        DropNode(it);
    }
    try {
        CDIBPtr dib(new CDIB(CDIB::AdoptTag{}, header, pixels));
        m_registry[pixels] = new RegistryList{new RegistryEntry{dib, dib->GetImageSize()}};
        return dib;
    } catch (...) {
        DIBFreeArray(header);
        m_allocationFailed = 1;
        return {};
    }
}

CDIBPtr CDIBFactory::GetDIBFromHGLOBAL(HGLOBAL block, bool copy) {
    if (!block) return {};
    bool freeAfterCopy = false;
    if (!copy) {
        const auto* h = static_cast<const BITMAPINFOHEADER*>(block);
        if (h->biBitCount == 32) {
            const std::size_t entries = h->biClrUsed > 256 ? 256 : h->biClrUsed;
            const auto* pixels = static_cast<const std::uint8_t*>(block) + h->biSize + entries * 4;
            std::lock_guard<std::recursive_mutex> lk(m_lock);
            freeAfterCopy = m_registry.find(pixels) == m_registry.end();
        }
    }
    CDIBPtr dib;
    try {
        dib.Reset(new CDIB(CDIB::FromHGlobalTag{}, block, freeAfterCopy, copy));
    } catch (...) {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        m_allocationFailed = 1;
        return {};
    }
    return RegisterDIB(dib);
}

CDIBPtr CDIBFactory::GetDIBFromHBITMAP(gdi::HBITMAP bitmap) {
    bool deleteAfterCopy = false;
    gdi::DIBSECTION ds{};
    if (bitmap && gdi::GetObject(bitmap, sizeof(ds), &ds) == static_cast<int>(sizeof(ds)) &&
        ds.dsBmih.biBitCount == 32) {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        deleteAfterCopy = m_registry.find(ds.dsBm.bmBits) == m_registry.end();
    }
    CDIBPtr dib;
    try {
        dib.Reset(new CDIB(CDIB::FromHBitmapTag{}, bitmap, deleteAfterCopy));
    } catch (...) {
        std::lock_guard<std::recursive_mutex> lk(m_lock);
        m_allocationFailed = 1;
        return {};
    }
    return RegisterDIB(dib);
}

CDIBPtr CDIBFactory::RegisterDIB(const CDIBPtr& dib) {
    if (dib.IsEmpty() || dib->GetBits() == nullptr) return {};
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    const void* key = dib->GetBits();
    const std::size_t size = dib->GetImageSize();
    auto it = m_registry.find(key);
    if (it != m_registry.end() && it->second) {
        for (RegistryEntry* e : *it->second) {
            if (e && e->imageSize == size && !e->dib.IsEmpty()) {
                dib->ReleaseOwnership();
                return e->dib;
            }
        }
        it->second->push_back(new RegistryEntry{dib, size});
        return dib;
    }
    if (it != m_registry.end()) m_registry.erase(it);
    m_registry[key] = new RegistryList{new RegistryEntry{dib, size}};
    return dib;
}

void CDIBFactory::UnregisterDIB(const void* key, std::size_t imageSize) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    auto it = m_registry.find(key);
    if (it == m_registry.end()) return;
    RegistryList* list = it->second;
    if (!list) {
        m_registry.erase(it);
        return;
    }
    RegistryEntry* removed = nullptr;
    for (auto e = list->begin(); e != list->end(); ++e) {
        if (*e && (*e)->imageSize == imageSize) {
            removed = *e;
            list->erase(e);
            break;
        }
    }
    if (list->empty()) {
        m_registry.erase(it);
        delete list;
    }
    delete removed;  // releases the registry's handle
}

void CDIBFactory::UnregisterBitmap(const CDIB* dib) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    const void* key = dib->GetBufferKey();
    auto it = m_registry.find(key);
    if (it == m_registry.end() || !it->second) return;
    RegistryList* list = it->second;
    RegistryEntry* removed = nullptr;
    for (auto e = list->begin(); e != list->end(); ++e) {
        if (*e && (*e)->dib.Get() == dib) {
            removed = *e;
            list->erase(e);
            break;
        }
    }
    if (!removed) return;
    if (list->empty()) {
        m_registry.erase(it);
        delete list;
    }
    delete removed;
}

bool CDIBFactory::HasAllocationFailed() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_allocationFailed != 0;
}

void CDIBFactory::ClearAllocationFailed() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    m_allocationFailed = 0;
}

std::size_t CDIBFactory::RegisteredBufferCount() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    return m_registry.size();
}

std::size_t CDIBFactory::RegisteredEntryCount(const void* key) {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    auto it = m_registry.find(key);
    return (it == m_registry.end() || !it->second) ? 0 : it->second->size();
}

void CDIBFactory::ReportDIBs() {
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    int count = 0;
    float megabytes = 0.0f;
    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> ranges;
    for (auto& [key, list] : m_registry) {
        if (!list) continue;
        for (RegistryEntry* e : *list) {
            if (!e || e->dib.IsEmpty()) continue;
            const std::uint8_t* bits = e->dib->GetBits();
            if (!bits) bits = static_cast<const std::uint8_t*>(e->dib->GetBufferKey());
            bool seen = std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) {
                return bits >= r.first && bits <= r.second;
            });
            if (seen) continue;
            ++count;
            megabytes += static_cast<float>(e->dib->GetImageSize()) / 1048576.0f;
            ranges.emplace_back(bits, bits + e->dib->GetImageSize());
        }
    }
    DIBDebugOut("----------------------\n");
    DIBDebugOut("CDIBFactory DIB Report\n");
    DIBDebugOut("----------------------\n");
    DIBDebugOut(Format("Total: %d DIBs, %.1f MB\n", count, static_cast<double>(megabytes)));
    DIBDebugOut("----------------------\n\n");
}

namespace {

// Runs copy(i) for i in [0, count): on the calling thread for small copies,
// spread over the threads for large ones.
template <class Copy>
void CopyInParallel(std::size_t bytes, long long count, Copy&& copy) {
    constexpr std::size_t kParallelBytes = 4 << 20;
    if (bytes < kParallelBytes || count < 2) {
        for (long long i = 0; i < count; ++i) copy(i);
        return;
    }
    par::For(count, 0, [&](par::BlockContext& block) {
        for (long long i = block.begin(); i < block.end(); ++i) copy(i);
    });
}

}  // namespace

CDIBPtr CDIBFactory::CloneDIB(const CDIBPtr& source) {
    if (source.IsEmpty()) return {};
    const CDIB& src = *source;
    const bool grey = src.GetPixelFormat() == kDIB_Gray16;
    CDIBPtr copy;
    if (src.IsStriped() || src.GetPixelFormat() == kDIB_BGRA32 || !src.GetBits()) {
        copy = GetDIB(src.GetWidth(), src.GetHeight(), src.GetBitCount(), src.GetPaletteSize(),
                      src.GetPalette(), nullptr, grey, 0);
        if (!copy.IsEmpty()) {
            const std::size_t n = static_cast<std::size_t>(std::min(src.GetStride(), copy->GetStride()));
            CopyInParallel(static_cast<std::size_t>(src.GetHeight()) * n, src.GetHeight(), [&](long long y) {
                std::memcpy(copy->GetScanLine(static_cast<int>(y)), src.GetScanLine(static_cast<int>(y)), n);
            });
        }
    } else {
        std::uint8_t* array = DIBAllocArray(src.GetImageSize());
        if (array) {
            // In pieces of 1 MiB, so that a large copy (and the first touch of
            // its new pages) is spread over the threads.
            constexpr std::size_t kPiece = 1 << 20;
            const std::size_t size = src.GetImageSize();
            const std::uint8_t* from = src.GetBits();
            CopyInParallel(size, static_cast<long long>((size + kPiece - 1) / kPiece), [&](long long i) {
                const std::size_t at = static_cast<std::size_t>(i) * kPiece;
                std::memcpy(array + at, from + at, std::min(kPiece, size - at));
            });
            copy = GetDIB(src.GetWidth(), src.GetHeight(), src.GetBitCount(), src.GetPaletteSize(),
                          src.GetPalette(), array, grey, 0);
            if (copy.IsEmpty()) DIBFreeArray(array);
        }
    }
    std::lock_guard<std::recursive_mutex> lk(m_lock);
    if (copy.IsEmpty()) {
        m_allocationFailed = 1;
        return {};
    }
    copy->AddFlags(src.GetFlags());
    return copy;
}

CDIBPtr MakeContiguousDIB(const CDIBPtr& dib) {
    if (dib.IsEmpty() || !dib->IsStriped()) return dib;
    auto factory = GetDIBFactory();
    if (!factory) return {};
    const std::int32_t saved = factory->m_stripsAllowed;
    factory->m_stripsAllowed = 0;
    CDIBPtr copy = factory->GetDIB(dib->GetWidth(), dib->GetHeight(), dib->GetBitCount());
    if (!copy.IsEmpty()) {
        copy->AddFlags(dib->GetFlags());
        const std::size_t n = static_cast<std::size_t>(copy->GetStride());
        for (int y = 0; y < dib->GetHeight(); ++y)
            std::memcpy(copy->GetScanLine(y), dib->GetScanLine(y), n);
    }
    factory->m_stripsAllowed = saved;
    return copy;
}
