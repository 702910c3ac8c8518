#include "plugins/image_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/pimage/bitmap/dib_alpha.h"
#include "common/pimage/bitmap/dib_bits.h"
#include "common/pimage/bitmap/dib_factory.h"
#include "metadata/model/metadata_item.h"
#include "platform/system/fs.h"
#include "plugins/ie_plug_in.h"
#include "plugins/image.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kLayeredFormatId = apl::FourCC("QELC");
constexpr int kPixelFormatRoom = 30;
// Alpha-aware saving: a bitmap whose alpha shows is put onto white before it
// goes to a pixel format without alpha (the program's feature 98, on here).
constexpr bool kFlattenAlphaForOpaqueTargets = true;

// ---- the two-phase progress ---------------------------------------------------------------

// Converting the pixels fills the first half of the caller's progress, the
// encoder's own work the second.
struct PhaseProgress {
    ProgressProc callback;
    void* data;
    unsigned phase;
    unsigned phases;
};

int ConvertProgress(void* context, unsigned done, unsigned total) {
    const auto* p = static_cast<const PhaseProgress*>(context);
    if (!p->callback) return 1;
    return p->callback(p->data, done + total * p->phase, total * p->phases);
}

int EncoderProgress(void* context, std::int32_t done, std::int32_t total) {
    return ConvertProgress(context, static_cast<unsigned>(done < 0 ? 0 : done), static_cast<unsigned>(total < 0 ? 0 : total));
}

// ---- alpha ---------------------------------------------------------------------------------

struct AlphaState {
    bool allTransparent = true;
    bool allOpaque = true;
};

// Whether every pixel of packed 32 or 64-bit rows (a caller's page record,
// not a bitmap) is transparent, or opaque; `row(y)` gives row y.
template <class RowFn>
AlphaState InspectAlphaRows(int width, int height, int bpp, RowFn row) {
    AlphaState s;
    if (bpp != 32 && bpp != 64) {
        s.allTransparent = false;
        return s;
    }
    const unsigned max = bpp == 32 ? 255u : 65535u;
    for (int y = 0; y < height && (s.allTransparent || s.allOpaque); ++y) {
        const std::uint8_t* r = row(y);
        for (int x = 0; x < width; ++x) {
            const unsigned a = bpp == 32 ? r[4 * x + 3] : reinterpret_cast<const std::uint16_t*>(r)[4 * x + 3];
            if (a != 0) s.allTransparent = false;
            if (a != max) s.allOpaque = false;
        }
    }
    return s;
}


// ---- files ----------------------------------------------------------------------------------

// The file a target path stands for: the file a symbolic link points at.
std::string ResolveTarget(const std::string& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::canonical(path, ec);
        if (!ec) return resolved.string();
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncPath(const std::string& path, bool directory) {
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A new empty temporary file beside `target`; empty on failure.
std::string MakeTempBeside(const std::string& target) {
    fs::path temp;
    if (sys::GetTempFileName(FolderOf(target), "QEL", 0, &temp) == 0) return {};
    return temp.string();
}

// Replaces `target` by `temp` in one step: the data is synced first, a
// replaced file keeps its permissions, and the folder is synced afterwards.
bool ReplaceFileSafely(const std::string& temp, const std::string& target) {
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) ::chmod(temp.c_str(), st.st_mode & 07777);
    else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp.c_str(), 0666 & ~mask);
    }
    if (!SyncPath(temp, false)) return false;
    if (::rename(temp.c_str(), target.c_str()) != 0) return false;
    SyncPath(FolderOf(target), true);
    return true;
}

// The rows of a bitmap packed to DWORDs, and whether they had to be copied.
struct PackedBits {
    const std::uint8_t* bits = nullptr;
    std::uint8_t* owned = nullptr;
    ~PackedBits() { DIBFreeArray(owned); }
};

void PackBits(const CDIBPtr& dib, PackedBits* out) {
    if (dib->GetBitCount() == 32 && dib->RowsPadded()) {
        out->owned = dib->CopyPackedBits();
        out->bits = out->owned;
    } else {
        out->bits = dib->GetBits();
    }
}

// A bitmap over the page's header and bits: the registered bitmap those bits
// belong to, or a copy of them.
CDIBPtr WrapPage(const apl::IEP_PageInfoW* page) {
    const BITMAPINFOHEADER& h = page->bitmapInfo->bmiHeader;
    auto factory = GetDIBFactory();
    if (factory->RegisteredBufferCount() && factory->RegisteredEntryCount(page->bits) > 0) {
        const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * static_cast<std::size_t>(GetPaletteSize(&h));
        auto* copy = reinterpret_cast<BITMAPINFO*>(DIBAllocArray(headerBytes));
        if (!copy) return {};
        std::memcpy(copy, page->bitmapInfo, headerBytes);
        return factory->GetDIBFromHeader(copy, const_cast<std::uint8_t*>(page->bits));
    }
    const int w = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const int colours = GetPaletteSize(&h);
    CDIBPtr dib = factory->GetDIB(w, height, h.biBitCount, colours, colours ? page->bitmapInfo->bmiColors : nullptr,
                                  nullptr, h.biCompression == kDIBCompressionGray16 || GetPixelFormatOfHeader(&h) == kDIB_Gray16);
    if (dib.IsEmpty()) return {};
    const std::size_t stride = static_cast<std::size_t>(DIBPackedStride(w, h.biBitCount));
    const std::size_t rowBytes = std::min<std::size_t>(stride, static_cast<std::size_t>(dib->GetStride()));
    for (int y = 0; y < height; ++y) {
        const int stored = h.biHeight < 0 ? height - 1 - y : y;  // memory row 0 is the bottom row
        std::memcpy(dib->GetScanLine(y), page->bits + stride * static_cast<std::size_t>(stored), rowBytes);
    }
    return dib;
}

}  // namespace

std::shared_ptr<apl::IEP_PageInfoW> MakeSharedPageInfo() { return std::make_shared<apl::IEP_PageInfoW>(); }

StripsOffScope::StripsOffScope() : m_saved(GetDIBFactory()->m_stripsAllowed) { GetDIBFactory()->m_stripsAllowed = 0; }

StripsOffScope::~StripsOffScope() { GetDIBFactory()->m_stripsAllowed = m_saved; }

// ---- the writer ----------------------------------------------------------------------------------

CImageFileWriter::CImageFileWriter() = default;

CImageFileWriter::~CImageFileWriter() {
    Finish(nullptr, nullptr, true);
    m_oldImage.reset();
}

void CImageFileWriter::DiscardTemp() {
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
}

std::int32_t CImageFileWriter::Open(std::uint32_t formatId, const std::string& path) {
    if (path.empty()) return kWriterMissingArgument;
    if (m_encodeHandle || !m_targetPath.empty()) return kWriterWrongState;
    m_formatIndex = -1;
    m_lastResult = 0;
    m_pagesWritten = m_pagesEncoded = 0;
    struct stat st;
    m_newFile = ::stat(path.c_str(), &st) == 0 ? 0 : 1;
    m_encoder = PlugInManager().FindEncoder(formatId, &m_formatIndex);
    if (!m_encoder) return kWriterNoEncoder;
    m_formatId = formatId;
    // Both a new file and a rewritten one are written beside the target and
    // put in place at Finish, so that a failed save never leaves a partial file.
    m_targetPath = ResolveTarget(path);
    m_tempPath = MakeTempBeside(m_targetPath);
    if (m_tempPath.empty()) {
        m_targetPath.clear();
        return kWriterNotWritten;
    }
    m_targetWide = plugtext::ToWide(std::string_view(m_tempPath));
    m_target = apl::EncodeTarget{0, formatId, m_targetWide.c_str()};
    if (!m_newFile) {
        m_oldImage = std::make_shared<Image>(path, 0);
        if (const std::int32_t r = m_oldImage->LoadAllPageInfo(); r != 0) {
            m_lastResult = r;
            m_oldImage.reset();
            DiscardTemp();
            m_targetPath.clear();
            m_tempPath.clear();
            return kWriterSourceFailed;
        }
    }
    const std::int32_t r = m_encoder->ImageEncodeStart(1, &m_target, &m_encodeOptions, &m_encodeHandle);
    if (r != 0 && r != kIeMissingEntry) {
        m_lastResult = r;
        m_encodeHandle = nullptr;
        DiscardTemp();
        m_targetPath.clear();
        m_tempPath.clear();
        m_oldImage.reset();
        return kWriterEncoderFailed;
    }
    if (r != 0) m_encodeHandle = nullptr;
    return 0;
}

std::int32_t CImageFileWriter::EncodePage(const apl::IEP_PageInfoW* page, const void* params, ProgressProc progress,
                                          void* data) {
    if (!page || !page->bitmapInfo || !page->bits) return kWriterMissingArgument;
    if (!m_encodeHandle && m_pagesEncoded > 0) return kWriterOnePageOnly;
    const DIBPixelFormat source = GetPixelFormatOfHeader(&page->bitmapInfo->bmiHeader);
    if (!m_encoder) return kWriterEncoderFailed;
    std::int32_t formats[kPixelFormatRoom];
    std::int32_t count = kPixelFormatRoom;
    if (const std::int32_t r = m_encoder->GetValidPixelFormats(m_formatId, params, &count, formats); r != 0) {
        m_lastResult = r;
        return kWriterEncoderFailed;
    }
    std::vector<DIBPixelFormat> candidates(formats, formats + std::max(0, std::min(count, kPixelFormatRoom)));
    const DIBPixelFormat target =
        FindBestPixelFormat(source, candidates.data(), static_cast<int>(candidates.size()));
    if (target == 0) return kWriterNotWritten;

    const StripsOffScope stripsOff;

    CDIBPtr dib = WrapPage(page);
    if (dib.IsEmpty()) return kWriterNotWritten;
    PhaseProgress convert{progress, data, 0, 2};
    if (kFlattenAlphaForOpaqueTargets && dib->HasAlpha() && !IsDIBFullyTransparent(dib) &&
        target != kDIB_BGRA32 && target != kDIB_RGBA64) {
        dib = FlattenAlphaOnWhite(dib, ConvertProgress, &convert);
        if (dib.IsEmpty()) return kWriterNotWritten;
    }
    dib = ConvertDIBToFormat(dib, target, ConvertProgress, &convert);
    if (dib.IsEmpty()) return kWriterNotWritten;
    dib = MakeContiguousDIB(dib);
    if (dib.IsEmpty()) return kWriterNotWritten;
    std::int32_t alphaMeaningful = 0;
    if (dib->HasAlpha()) {
        alphaMeaningful =
            m_formatId == kLayeredFormatId ? 1 : (!IsDIBFullyTransparent(dib) && !IsDIBFullyOpaque(dib) ? 1 : 0);
    }
    apl::IEP_PageInfoW record = *page;
    PackedBits packed;
    PackBits(dib, &packed);
    record.bitmapInfo = dib->GetInfo();
    record.bits = packed.bits;
    record.pixelFormat = static_cast<std::int32_t>(target);
    record.alphaMeaningful = alphaMeaningful;
    PhaseProgress encode{progress, data, 1, 2};
    const apl::EncodeProgress encoderProgress{EncoderProgress, &encode};
    std::int32_t r;
    if (m_encodeHandle)
        r = m_encoder->ImageEncodePage(m_encodeHandle, m_pagesEncoded, params, &record, &encoderProgress);
    else
        r = m_encoder->ImageEncode(&m_target, params, &m_encodeOptions, &record, &encoderProgress);
    m_lastResult = r;
    if (r != 0) return kWriterEncoderFailed;
    ++m_pagesEncoded;
    return 0;
}

std::int32_t CImageFileWriter::CopyNextSourcePage(ProgressProc progress, void* data) {
    if (!m_oldImage) return kWriterSourceFailed;
    DecodeOptions options;
    options.bitsPerPixel = 24;
    options.paletteMode = 1;
    options.gamma = 1.0;
    options.rasterizeVector = 1;
    options.supersampleVector = 1;
    options.kind = 1;
    options.progress = progress;
    options.progressData = data;
    if (m_oldImage->SetCurrentPage(m_pagesWritten) != 0 || !m_oldImage->Decode(options) ||
        m_oldImage->GetDecodedDIB().IsEmpty()) {
        m_lastResult = m_oldImage->GetLastError();
        return kWriterSourceFailed;
    }
    const CDIBPtr dib = m_oldImage->GetDecodedDIB();
    apl::IEP_PageInfoW page{};
    page.bitmapInfo = dib->GetInfo();
    page.bits = dib->GetBits();
    page.sourcePixelFormat = static_cast<std::int32_t>(dib->GetPixelFormat());
    const std::int32_t r = EncodePage(&page, nullptr, progress, data);
    m_oldImage->FreePageBitmaps(m_pagesWritten);
    if (r == 0) ++m_pagesWritten;
    return r;
}

std::int32_t CImageFileWriter::WritePage(int index, int count, Image* image, const void* params, ProgressProc progress,
                                         void* data) {
    if (!image) return kWriterMissingArgument;
    if (m_newFile) {
        if (count != 1 || index > m_pagesEncoded) return kWriterWrongState;
    } else {
        while (m_pagesWritten < index)
            if (const std::int32_t r = CopyNextSourcePage(progress, data); r != 0) return r;
    }
    if (!image->IsPageReady()) {
        DecodeOptions options;
        options.progress = progress;
        options.progressData = data;
        if (!image->Decode(options)) return kWriterSourceFailed;
    }
    const CDIBPtr dib = image->GetDecodedDIB();
    if (dib.IsEmpty()) return kWriterSourceFailed;
    MetadataListPtr metadata(image->GetPageMetadata(-1, 0, nullptr));
    apl::IEP_PageInfoW page{};
    page.flags = apl::kPageHasMetadata;
    page.bitmapInfo = dib->GetInfo();
    page.bits = dib->GetBits();
    page.sourcePixelFormat = static_cast<std::int32_t>(dib->GetPixelFormat());
    page.metadata = metadata.get();
    const std::int32_t r = EncodePage(&page, params, progress, data);
    if (r == 0) ++m_pagesWritten;
    return r;
}

std::int32_t CImageFileWriter::WritePageDIB(int index, int count, const apl::IEP_PageInfoW* page, const void* params,
                                            ProgressProc progress, void* data) {
    if (!page) return kWriterMissingArgument;
    if (m_newFile) {
        if (count != 1 || index > m_pagesEncoded) return kWriterWrongState;
    } else {
        while (m_pagesWritten < index)
            if (const std::int32_t r = CopyNextSourcePage(progress, data); r != 0) return r;
    }
    const std::int32_t r = EncodePage(page, params, progress, data);
    if (r == 0) ++m_pagesWritten;
    return r;
}

std::int32_t CImageFileWriter::Finish(ProgressProc progress, void* data, bool abort, IReplaceApproval* approval,
                                      std::int32_t value1, std::int32_t value2, bool flag, const std::string* note) {
    if (m_targetPath.empty()) return kWriterWrongState;
    std::int32_t result = 0;
    if (!abort && !m_newFile && m_oldImage && !m_oldImage->IsQELCFile()) {
        while (m_pagesWritten < m_oldImage->GetPageCount())
            if ((result = CopyNextSourcePage(progress, data)) != 0) break;
    }
    if (!m_oldImage || !m_oldImage->IsQELCFile()) m_oldImage.reset();
    if (m_encodeHandle) {
        PhaseProgress encode{progress, data, 1, 2};
        const apl::EncodeProgress encoderProgress{EncoderProgress, &encode};
        const std::int32_t r = m_encoder->ImageEncodeFinish(m_encodeHandle, &encoderProgress);
        m_encodeHandle = nullptr;
        if (r != 0) {
            m_lastResult = r;
            if (result == 0) result = kWriterEncoderFailed;
        }
    }
    const auto clear = [this] {
        m_targetPath.clear();
        m_tempPath.clear();
    };
    if (abort) {
        DiscardTemp();
        clear();
        return kWriterNotWritten;
    }
    if (result == 0 && m_pagesEncoded == 0) result = kWriterWrongState;  // nothing was written
    if (result != 0) {
        DiscardTemp();
        clear();
        return result;
    }
    if (!m_newFile && approval && !approval->ApproveReplace(m_targetPath, value1, value2, note != nullptr || flag)) {
        // The temporary file stays until the writer is destroyed.
        return kWriterNotWritten;
    }
    if (!ReplaceFileSafely(m_tempPath, m_targetPath)) {
        DiscardTemp();
        clear();
        return kWriterNotWritten;
    }
    if (!m_newFile && approval) approval->FileReplaced(m_targetPath, flag, note);
    clear();
    return 0;
}

// ---- one call --------------------------------------------------------------------------------------

namespace {

IE_PlugIn* OneCallEncoder(std::uint32_t formatId, std::vector<DIBPixelFormat>* formats, const void* params,
                          std::int32_t* error) {
    IE_PlugIn* encoder = PlugInManager().FindEncoder(formatId);
    *error = 0;
    if (!encoder || IsDngEncoderFile(encoder) || IsRawDecoderFile(encoder)) {
        *error = kWriterNoEncoder;
        return nullptr;
    }
    std::int32_t list[kPixelFormatRoom];
    std::int32_t count = kPixelFormatRoom;
    if (const std::int32_t r = encoder->GetValidPixelFormats(formatId, params, &count, list); r != 0) {
        *error = r;
        return nullptr;
    }
    formats->assign(list, list + std::max(0, std::min(count, kPixelFormatRoom)));
    return encoder;
}

// The page of a raw header and bits in the nearest accepted format.
struct PreparedPage {
    CDIBPtr dib;
    BITMAPINFO* convertedHeader = nullptr;
    std::uint8_t* convertedBits = nullptr;
    bool ownsConverted = false;
    PackedBits packed;
    apl::IEP_PageInfoW record{};
    ~PreparedPage() {
        if (ownsConverted) {
            DIBFreeArray(convertedHeader);
            DIBFreeArray(convertedBits);
        }
    }
};

std::int32_t Prepare(const BITMAPINFOHEADER* header, const std::uint8_t* bits, std::int64_t stride,
                     const std::vector<DIBPixelFormat>& formats, ProgressProc progress, void* data, PreparedPage* page) {
    const DIBPixelFormat source = GetPixelFormatOfHeader(header);
    const DIBPixelFormat target = FindBestPixelFormat(source, formats.data(), static_cast<int>(formats.size()));
    if (target == 0) return kWriterNotWritten;
    const int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const std::int64_t packedStride = DIBPackedStride(w, header->biBitCount);
    const bool repack = (source == kDIB_BGRA32 && stride != packedStride) || header->biHeight < 0;
    PhaseProgress convert{progress, data, 0, 2};
    page->record.bitmapInfo = reinterpret_cast<const BITMAPINFO*>(header);
    page->record.bits = bits;
    if (source != target && target != kDIB_BGRA32 && !repack) {
        if (ConvertBitsToFormat(source, header, bits, target, &page->convertedHeader, &page->convertedBits,
                                ConvertProgress, &convert, nullptr, 0)) {
            page->ownsConverted = page->convertedBits != bits;
            // Only a result in the target format itself is taken.
            if (GetPixelFormatOfHeader(&page->convertedHeader->bmiHeader) == target) {
                page->record.bitmapInfo = page->convertedHeader;
                page->record.bits = page->convertedBits;
            }
        }
    }
    if (page->record.bits == bits && (source != target || repack)) {
        auto factory = GetDIBFactory();
        const std::int32_t saved = factory->m_stripsAllowed;
        factory->m_stripsAllowed = 0;
        const int colours = GetPaletteSize(header);
        const auto* info = reinterpret_cast<const BITMAPINFO*>(header);
        CDIBPtr dib = factory->GetDIB(w, h, header->biBitCount, colours, colours ? info->bmiColors : nullptr, nullptr,
                                      source == kDIB_Gray16);
        if (!dib.IsEmpty()) {
            const std::size_t rowBytes = static_cast<std::size_t>(std::min<std::int64_t>(packedStride, dib->GetStride()));
            for (int y = 0; y < h; ++y) {
                const int stored = header->biHeight < 0 ? h - 1 - y : y;
                std::memcpy(dib->GetScanLine(y), bits + static_cast<std::size_t>(stride) * static_cast<std::size_t>(stored),
                            rowBytes);
            }
            if (source != target) dib = ConvertDIBToFormat(dib, target, ConvertProgress, &convert);
        }
        factory->m_stripsAllowed = saved;
        if (dib.IsEmpty()) return kWriterNoEncoder;
        page->dib = MakeContiguousDIB(dib);
        PackBits(page->dib, &page->packed);
        page->record.bitmapInfo = page->dib->GetInfo();
        page->record.bits = page->packed.bits;
    }
    page->record.pixelFormat = static_cast<std::int32_t>(target);
    // Alpha that shows goes along, so that the encoder keeps it.
    if (target == kDIB_BGRA32 || target == kDIB_RGBA64) {
        const BITMAPINFOHEADER& ph = page->record.bitmapInfo->bmiHeader;
        const std::size_t rowBytes = static_cast<std::size_t>(DIBPackedStride(ph.biWidth, ph.biBitCount));
        const AlphaState a = InspectAlphaRows(ph.biWidth, std::abs(ph.biHeight), ph.biBitCount,
                                              [&](int y) { return page->record.bits + rowBytes * static_cast<std::size_t>(y); });
        page->record.alphaMeaningful = !a.allTransparent && !a.allOpaque ? 1 : 0;
    }
    page->record.value52 = -1;
    page->record.sourcePixelFormat = 0;
    return 0;
}

}  // namespace

std::int32_t EncodeBitsToFile(const BITMAPINFOHEADER* header, const std::uint8_t* bits, std::uint32_t formatId,
                              const void* params, const std::string& path, ProgressProc progress, void* data,
                              std::int64_t stride) {
    if (!header || !bits || path.empty()) return kWriterMissingArgument;
    std::vector<DIBPixelFormat> formats;
    std::int32_t error;
    IE_PlugIn* encoder = OneCallEncoder(formatId, &formats, params, &error);
    if (!encoder) return error;
    PreparedPage page;
    if (const std::int32_t r = Prepare(header, bits, stride, formats, progress, data, &page); r != 0) return r;
    // Written beside the target and put in place only when complete.
    const std::string target = ResolveTarget(path);
    const std::string temp = MakeTempBeside(target);
    if (temp.empty()) return kWriterNotWritten;
    const std::u16string wide = plugtext::ToWide(std::string_view(temp));
    const apl::EncodeTarget encodeTarget{0, formatId, wide.c_str()};
    const apl::EncodeOptions options{0, 1};
    PhaseProgress encode{progress, data, 1, 2};
    const apl::EncodeProgress encoderProgress{EncoderProgress, &encode};
    const std::int32_t r = encoder->ImageEncode(&encodeTarget, params, &options, &page.record, &encoderProgress);
    if (r != 0 || !ReplaceFileSafely(temp, target)) {
        ::unlink(temp.c_str());
        return r != 0 ? r : kWriterNotWritten;
    }
    return 0;
}

std::int32_t EncodeDIBToFile(const CDIBPtr& bitmap, std::uint32_t formatId, const void* params, const std::string& path,
                             ProgressProc progress, void* data) {
    if (bitmap.IsEmpty()) return kWriterMissingArgument;
    const CDIBPtr dib = MakeContiguousDIB(bitmap);
    if (dib.IsEmpty()) return kWriterNoEncoder;
    return EncodeBitsToFile(&dib->GetInfo()->bmiHeader, dib->GetBits(), formatId, params, path, progress, data,
                            dib->GetStride());
}

std::int32_t EncodeDIBToBuffer(const CDIBPtr& bitmap, std::uint32_t formatId, const void* params, std::uint8_t* buffer,
                               std::uint32_t* size, ProgressProc progress, void* data) {
    if (bitmap.IsEmpty() || !size) return kWriterMissingArgument;
    std::vector<DIBPixelFormat> formats;
    std::int32_t error;
    IE_PlugIn* encoder = OneCallEncoder(formatId, &formats, params, &error);
    if (!encoder) return error;
    const CDIBPtr dib = MakeContiguousDIB(bitmap);
    if (dib.IsEmpty()) return kWriterNoEncoder;
    PreparedPage page;
    if (const std::int32_t r =
            Prepare(&dib->GetInfo()->bmiHeader, dib->GetBits(), dib->GetStride(), formats, progress, data, &page);
        r != 0)
        return r;
    const apl::EncodeBufferTarget target{0, formatId, nullptr, buffer, size};
    const apl::EncodeOptions options{0, 1};
    PhaseProgress encode{progress, data, 1, 2};
    const apl::EncodeProgress encoderProgress{EncoderProgress, &encode};
    return encoder->ImageEncodeToBuffer(&target, params, &options, &page.record, &encoderProgress);
}

void GetEncoderFormats(std::vector<const apl::IEP_FormatInfoS*>* out, int includeLayered) {
    out->clear();
    for (IE_PlugIn* e : PlugInManager().GetEncoderList(false)) {
        if (!e->IsEnabled() || !e->GetInfo() || IsDngEncoderFile(e)) continue;
        for (int i = 0; const apl::IEP_FormatInfoS* f = e->GetFormat(i); ++i) {
            if (f->m_formatId == kLayeredFormatId && !includeLayered) continue;
            const bool listed = std::any_of(out->begin(), out->end(),
                                            [f](const apl::IEP_FormatInfoS* o) { return o->m_formatId == f->m_formatId; });
            if (!listed) out->push_back(f);
        }
    }
}
