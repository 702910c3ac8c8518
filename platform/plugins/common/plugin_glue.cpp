#include "platform/plugins/common/plugin_glue.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_set>

#include "platform/plugins/support/decoder_support.h"

namespace aplk {
namespace {

// How long a decode waits for its share of the decode budget while other
// decodes hold it, before it fails as out of memory.
constexpr std::uint32_t kBudgetWaitMs = 60000;

// One open image behind a handle.
struct OpenImage {
    // The thread inside a call on this handle (none when idle).
    std::atomic<std::thread::id> owner{};
    // Set when a call on this handle was abandoned by a fault.
    bool broken = false;
    std::unique_ptr<Codec> codec;
    bool progressive = false;
    // What the running one-piece decode and the running progressive decode
    // hold of the decode budget.
    std::uint64_t callShare = 0;
    std::uint64_t progressiveShare = 0;
    // The page a one-piece decode builds. The glue's own, like the budget
    // share: a fault that ends the call leaves both to be freed at close.
    DibBuffer output;
};

// The codec of a handle that a fault abandoned: its state may be
// half-changed, so it is never destroyed nor touched again, but handed,
// with everything it holds, to the process's list of abandoned decodes.
void Abandon(std::unique_ptr<Codec> codec) { tolvex_decode_abandon(codec.release()); }

// Takes the budget share of a decode of `page` into `share`; 0 or the code
// to return. Prepare checks the data against the declared size first, so a
// file that cannot fill its page is refused before anything is taken.
std::int32_t Reserve(OpenImage* img, int page, const apl::DecodeRequest& request, std::uint64_t& share) {
    std::int64_t need = 0;
    int rc;
    try {
        rc = img->codec->Prepare(page, request, need);
    } catch (const std::bad_alloc&) {
        rc = apl::kIdErrNoMemory;
    } catch (...) {
        rc = apl::kIdErrCorrupt;
    }
    if (rc != 0) return rc;
    const std::uint64_t bytes = need > 0 ? static_cast<std::uint64_t>(need) : 0;
    if (!tolvex_decode_budget_take(bytes, kBudgetWaitMs))
        return bytes > tolvex_decode_budget_total() ? apl::kIdErrTooLarge : apl::kIdErrNoMemory;
    share = bytes;
    return 0;
}

void GiveBack(std::uint64_t& share) {
    if (share) tolvex_decode_budget_give(share);
    share = 0;
}

// Calls on one handle come one at a time (the host serialises them). A call
// that a fault ended never returns: the host's fault guard leaves our frames
// without unwinding them, so its claim on the handle stays behind. A blocking
// lock would then hang the next call for ever. A claim that finds the handle
// held by the calling thread itself tells the two cases apart:
//  - inside one of our call-backs to the host (progress): the host calls in
//    from within the running call: refused as busy;
//  - otherwise the holder's frames are gone, a fault abandoned them: the
//    claim is taken over and the handle marked broken. Its codec may be
//    half-changed, so from then on only CloseImage is accepted: it frees
//    what the glue holds for the handle and keeps the codec untouched (see
//    Abandon), never risking a second fault.
// A claim held by another thread is refused as busy, never waited for.
class HandleClaim {
public:
    explicit HandleClaim(OpenImage* img) : m_img(img) {
        std::thread::id expected{};
        const std::thread::id self = std::this_thread::get_id();
        if (img->owner.compare_exchange_strong(expected, self)) {
            m_claimed = true;
        } else if (expected == self && !InHostCallback()) {
            img->broken = true;
            m_claimed = true;
        }
    }
    ~HandleClaim() { Release(); }
    HandleClaim(const HandleClaim&) = delete;
    HandleClaim& operator=(const HandleClaim&) = delete;
    bool Claimed() const { return m_claimed; }
    // 0 when the call may go on, else the code to return.
    std::int32_t Check() const {
        if (!m_claimed) return apl::kIdErrBusy;
        return m_img->broken ? apl::kIdErrAbandoned : 0;
    }
    void Release() {
        if (m_claimed) m_img->owner.store(std::thread::id{});
        m_claimed = false;
    }

private:
    OpenImage* m_img;
    bool m_claimed = false;
};

// Handles we gave out, so that a stale or foreign handle is refused instead
// of being dereferenced.
std::mutex g_handlesLock;
std::unordered_set<OpenImage*> g_handles;

OpenImage* Lookup(apl::ImageHandle h) {
    std::lock_guard<std::mutex> g(g_handlesLock);
    auto* img = static_cast<OpenImage*>(h);
    return g_handles.count(img) ? img : nullptr;
}

std::u16string Widen(const char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<unsigned char>(*s));
    return out;
}

template <std::size_t N>
void CopyText(char16_t (&dst)[N], const char* src) {
    std::size_t i = 0;
    for (; src && src[i] && i + 1 < N; ++i) dst[i] = static_cast<unsigned char>(src[i]);
    for (; i < N; ++i) dst[i] = 0;
}

std::string Utf16ToUtf8(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) {
        std::uint32_t c = *s;
        if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
            ++s;
        }
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else if (c < 0x800) { out.push_back(static_cast<char>(0xC0 | (c >> 6))); out.push_back(static_cast<char>(0x80 | (c & 0x3F))); }
        else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// The plug-in's information record, built once from its description. It lives
// as a static of the plug-in, so unloading the plug-in releases it.
struct InfoRecord {
    explicit InfoRecord(const PluginDesc& desc) {
        CopyText(info.m_name, desc.name);
        formats.resize(desc.formatCount);
        lists.resize(desc.formatCount);
        for (int i = 0; i < desc.formatCount; ++i) {
            const FormatDesc& f = desc.formats[i];
            apl::FormatInfo& w = formats[i];
            std::memset(&w, 0, sizeof(w));
            w.m_formatFlags = f.flags;
            w.m_formatId = apl::FourCC(f.id);
            CopyText(w.m_description, f.description);
            CopyText(w.m_shortName, f.shortName);
            CopyText(w.m_code2, f.code2);
            w.m_color = static_cast<std::int32_t>(f.color);
            std::u16string list = Widen(f.extensions);
            std::replace(list.begin(), list.end(), u';', u'\0');
            list.push_back(u'\0');
            list.push_back(u'\0');   // the empty text that ends the list
            lists[i] = std::move(list);
            w.m_extensions = lists[i].c_str();
            w.m_text = nullptr;
        }
        info.m_formatCount = desc.formatCount;
        info.m_formats = formats.data();
    }
    apl::PlugInInfo info{};
    std::vector<apl::FormatInfo> formats;
    std::vector<std::u16string> lists;
};

}  // namespace

std::int32_t GlueInit(const apl::HostInfo* host) { return host ? 0 : apl::kIdErrBadArgument; }

std::int32_t GlueGetPlugInInfo(const PluginDesc& desc, const apl::PlugInInfo** info) {
    if (!info) return apl::kIdErrBadArgument;
    static const InfoRecord record(desc);
    *info = &record.info;
    return 0;
}

const char* ErrorText(std::int32_t code) {
    switch (code) {
        case 0: return "No error";
        case apl::kIdErrNotRecognised: return "The file is not in a format this plug-in reads";
        case apl::kIdErrCorrupt: return "The image data is damaged";
        case apl::kIdErrTruncated: return "The image data ends early";
        case apl::kIdErrTooLarge: return "The image is larger than this plug-in accepts";
        case apl::kIdErrNoMemory: return "Not enough memory to decode the image";
        case apl::kIdErrBadPage: return "The image has no such page";
        case apl::kIdErrUnsupported: return "This variant of the format is not supported";
        case apl::kIdErrCancelled: return "Decoding was cancelled";
        case apl::kIdErrBadArgument: return "Invalid argument";
        case apl::kIdErrNoProfile: return "The image has no embedded colour profile";
        case apl::kIdErrWrite: return "The output file could not be written";
        case apl::kIdErrNotStarted: return "No progressive decode is running";
        case apl::kIdErrBusy: return "Another call on this image is running";
        case apl::kIdErrAbandoned: return "An earlier call on this image failed; it can only be closed";
        default: return "Unknown error";
    }
}

std::int32_t GlueGetError(std::int32_t code, char16_t* text, std::int32_t capacity) {
    if (!text || capacity <= 0) return apl::kIdErrBadArgument;
    const char* s = ErrorText(code);
    std::int32_t i = 0;
    for (; s[i] && i + 1 < capacity; ++i) text[i] = static_cast<unsigned char>(s[i]);
    text[i] = 0;
    return 0;
}

std::size_t SourceBytes(const apl::ImageSourceDesc& source) {
    if (!source.data || source.size <= 0) return 0;
    if (!source.ensureBytes) return static_cast<std::size_t>(source.size);
    std::int32_t available = 0;
    if (source.ensureBytes(source.context, static_cast<unsigned>(source.size), &available, nullptr))
        return static_cast<std::size_t>(source.size);
    return static_cast<std::size_t>(std::clamp<std::int32_t>(available, 0, source.size));
}

std::int32_t GlueOpenImage(const PluginDesc& desc, const apl::ImageSourceDesc* source, apl::ImageHandle* image) {
    if (!source || !image) return apl::kIdErrBadArgument;
    *image = nullptr;
    const std::size_t size = SourceBytes(*source);
    if (size == 0) return apl::kIdErrNotRecognised;
    std::unique_ptr<Codec> codec;
    int rc = apl::kIdErrNotRecognised;
    for (int i = 0; i < desc.probeCount; ++i) {
        codec.reset();
        try {
            rc = desc.probes[i](source->data, size, codec);
        } catch (const std::bad_alloc&) {
            rc = apl::kIdErrNoMemory;
        } catch (...) {
            rc = apl::kIdErrCorrupt;
        }
        if (rc != apl::kIdErrNotRecognised) break;
    }
    if (rc != 0) return rc;
    if (!codec) return apl::kIdErrCorrupt;
    auto* img = new (std::nothrow) OpenImage();
    if (!img) return apl::kIdErrNoMemory;
    img->codec = std::move(codec);
    {
        std::lock_guard<std::mutex> g(g_handlesLock);
        g_handles.insert(img);
    }
    *image = img;
    return 0;
}

std::int32_t GlueCloseImage(apl::ImageHandle image) {
    OpenImage* img = Lookup(image);
    if (!img) return apl::kIdErrBadArgument;
    HandleClaim claim(img);
    if (!claim.Claimed()) return apl::kIdErrBusy;  // the handle stays open
    {
        std::lock_guard<std::mutex> g(g_handlesLock);
        g_handles.erase(img);
    }
    if (img->broken) {
        // The codec is left alone on purpose (see HandleClaim); what the
        // glue holds for the handle is freed.
        Abandon(std::move(img->codec));
    } else if (img->progressive) {
        img->codec->Stop();
    }
    GiveBack(img->callShare);
    GiveBack(img->progressiveShare);
    claim.Release();
    delete img;
    return 0;
}

std::int32_t GlueGetImageInfo(apl::ImageHandle image, apl::ImageInfo* info) {
    OpenImage* img = Lookup(image);
    if (!img || !info) return apl::kIdErrBadArgument;
    HandleClaim claim(img);
    if (const std::int32_t rc = claim.Check()) return rc;
    PageDesc first;
    int rc = img->codec->GetPage(0, first);
    if (rc != 0) return rc;
    const std::uint32_t asked = info->flags & apl::kImageAskKinds;
    std::memset(info, 0, sizeof(*info));
    info->flags = img->codec->ImageFlags() | asked;
    info->formatId = img->codec->FormatId();
    info->width = first.width;
    info->height = first.height;
    info->bitsPerSample = first.bitsPerSample;
    info->samplesPerPixel = first.samplesPerPixel;
    info->pageCount = img->codec->PageCount();
    return 0;
}

std::int32_t GlueGetPageInfo(apl::ImageHandle image, std::int32_t page, apl::PageInfo* info) {
    OpenImage* img = Lookup(image);
    if (!img || !info) return apl::kIdErrBadArgument;
    HandleClaim claim(img);
    if (const std::int32_t rc = claim.Check()) return rc;
    if (page < 0 || page >= img->codec->PageCount()) return apl::kIdErrBadPage;
    PageDesc d;
    int rc = img->codec->GetPage(page, d);
    if (rc != 0) return rc;
    std::memset(info, 0, sizeof(*info));
    info->flags = d.flags;
    info->width = d.width;
    info->height = d.height;
    info->bitsPerSample = d.bitsPerSample;
    info->samplesPerPixel = d.samplesPerPixel;
    info->frameDelay = d.frameDelay;
    return 0;
}

std::int32_t GlueIsAutoRotated(apl::ImageHandle image) {
    OpenImage* img = Lookup(image);
    if (!img) return apl::kIdErrBadArgument;
    HandleClaim claim(img);
    if (const std::int32_t rc = claim.Check()) return rc;
    return img->codec->IsAutoRotated();
}

std::int32_t GluePageDecode(apl::ImageHandle image, const apl::DecodeRequest* request, apl::DecodeResult* result) {
    OpenImage* img = Lookup(image);
    if (!img || !request || !result) return apl::kIdErrBadArgument;
    std::memset(result, 0, sizeof(*result));
    HandleClaim claim(img);
    if (const std::int32_t rc = claim.Check()) return rc;
    if (request->page < 0 || request->page >= img->codec->PageCount()) return apl::kIdErrBadPage;
    int rc = Reserve(img, request->page, *request, img->callShare);
    std::uint32_t flags = 0;
    if (rc == 0) {
        try {
            rc = img->codec->Decode(request->page, *request, img->output, flags);
        } catch (const std::bad_alloc&) {
            rc = apl::kIdErrNoMemory;
        } catch (...) {
            rc = apl::kIdErrCorrupt;
        }
        if (rc == 0 && img->output.Empty()) rc = apl::kIdErrCorrupt;
        if (rc == 0) {
            result->flags = flags;
            result->dib = img->output.Release();
            if (void* info = img->codec->TakeRawInfo()) {
                result->rawInfo = info;
                result->flags |= apl::kResultRawInfo;
            }
        }
        DibBuffer none;
        img->output.Swap(none);
        GiveBack(img->callShare);
    }
    return rc;
}

std::int32_t GluePageDecodeStart(apl::ImageHandle image, const apl::DecodeRequest* request, apl::DecodeInfo* info) {
    OpenImage* img = Lookup(image);
    if (!img || !request || !info) return apl::kIdErrBadArgument;
    HandleClaim claim(img);
    if (const std::int32_t rc = claim.Check()) return rc;
    if (img->progressive) {
        img->codec->Stop();
        img->progressive = false;
        GiveBack(img->progressiveShare);
    }
    if (request->page < 0 || request->page >= img->codec->PageCount()) return apl::kIdErrBadPage;
    std::memset(info, 0, sizeof(*info));
    int rc = Reserve(img, request->page, *request, img->progressiveShare);
    if (rc != 0) return rc;
    try {
        rc = img->codec->Start(request->page, *request, *info);
    } catch (const std::bad_alloc&) {
        rc = apl::kIdErrNoMemory;
    } catch (...) {
        rc = apl::kIdErrCorrupt;
    }
    if (rc != 0) {
        img->codec->Stop();
        GiveBack(img->progressiveShare);
        return rc;
    }
    img->progressive = true;
    return 0;
}

std::int32_t GluePageDecodeStep(apl::ImageHandle image, apl::DecodeStep* step) {
    OpenImage* img = Lookup(image);
    if (!img || !step) return apl::kIdErrBadArgument;
    HandleClaim claim(img);
    if (const std::int32_t rc = claim.Check()) return rc;
    if (!img->progressive) return apl::kIdErrNotStarted;
    int rc;
    try {
        rc = img->codec->Step(*step);
    } catch (const std::bad_alloc&) {
        rc = apl::kIdErrNoMemory;
    } catch (...) {
        rc = apl::kIdErrCorrupt;
    }
    return rc;
}

std::int32_t GluePageDecodeStop(apl::ImageHandle image) {
    OpenImage* img = Lookup(image);
    if (!img) return apl::kIdErrBadArgument;
    HandleClaim claim(img);
    if (const std::int32_t rc = claim.Check()) return rc;
    if (!img->progressive) return 0;
    img->codec->Stop();
    img->progressive = false;
    GiveBack(img->progressiveShare);
    return 0;
}

std::int32_t GlueGetColorProfile(apl::ImageHandle image, const apl::ColorProfileRequest* request) {
    OpenImage* img = Lookup(image);
    if (!img || !request || !request->path || !request->path[0]) return apl::kIdErrBadArgument;
    std::vector<std::uint8_t> icc;
    {
        HandleClaim claim(img);
        if (const std::int32_t rc = claim.Check()) return rc;
        icc = img->codec->IccProfile();
    }
    if (icc.empty()) return apl::kIdErrNoProfile;
    const std::string path = Utf16ToUtf8(request->path);
    // Written beside the target and renamed over it, so that a reader never
    // sees half a profile.
    const std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return apl::kIdErrWrite;
    const bool ok = std::fwrite(icc.data(), 1, icc.size(), f) == icc.size();
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return apl::kIdErrWrite;
    }
    return 0;
}

}  // namespace aplk
