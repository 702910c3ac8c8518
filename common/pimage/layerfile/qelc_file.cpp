#include "common/pimage/layerfile/qelc_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/layers/dib_archive.h"
#include "core/constants/layered_file_keys.h"
#include "platform/system/fs.h"

namespace layerfile {

namespace {

constexpr std::size_t kRecordHeaderBytes = 20;
// Unwritten data handed to the disk once this much has piled up, so the
// final flush of a large file does not start from nothing.
constexpr std::uint64_t kWritebackChunk = 32u << 20;
constexpr std::size_t kIoBufferBytes = 1u << 20;

std::int64_t RowBytes(std::int64_t width, int bpp) { return (width * bpp + 7) / 8; }

// The rows r, r+1, ... that follow each other in memory with `stride` bytes
// each, from r (at least 1, at most `height - r`).
int ContiguousRows(const CDIBPtr& dib, int r, int height, std::int64_t stride) {
    const std::uint8_t* first = dib->GetScanLine(r);
    int n = 1;
    while (r + n < height && dib->GetScanLine(r + n) == first + static_cast<std::size_t>(n) * static_cast<std::size_t>(stride))
        ++n;
    return n;
}

// Buffered writes to the atomic file; large blocks go straight from the
// caller's memory.
class PageWriter {
public:
    explicit PageWriter(sys::AtomicFile& file) : m_file(file), m_buf(kIoBufferBytes) {}

    bool Put(const void* data, std::size_t n) {
        if (!m_ok) return false;
        if (n >= m_buf.size()) {
            if (!Flush()) return false;
            return Direct(data, n);
        }
        if (m_used + n > m_buf.size() && !Flush()) return false;
        std::memcpy(m_buf.data() + m_used, data, n);
        m_used += n;
        return true;
    }
    template <class T>
    bool PutValue(T v) {
        return Put(&v, sizeof v);
    }
    bool Flush() {
        if (m_used == 0 || !m_ok) return m_ok;
        const std::size_t n = m_used;
        m_used = 0;
        return Direct(m_buf.data(), n);
    }

private:
    // Writes in pieces of the buffer's size: the system copes worse with
    // single writes of hundreds of megabytes.
    bool Direct(const void* data, std::size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            const std::size_t k = std::min(n, kIoBufferBytes);
            if (!m_file.Write(p, k)) return m_ok = false;
            p += k;
            n -= k;
            m_written += k;
            // Start writing back what is complete; the commit still flushes
            // everything before the file replaces the target.
            if (m_written - m_handed >= kWritebackChunk) {
                ::sync_file_range(m_file.Fd(), static_cast<off_t>(m_handed), static_cast<off_t>(m_written - m_handed),
                                  SYNC_FILE_RANGE_WRITE);
                m_handed = m_written;
            }
        }
        return true;
    }

    sys::AtomicFile& m_file;
    std::vector<char> m_buf;
    std::size_t m_used = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_handed = 0;
    bool m_ok = true;
};

// The binary DIB record: width, height, bits per pixel, stride, compression
// (int32 each), then every scan line of `stride` bytes in storage order.
bool PutRecord(PageWriter& w, const CDIBPtr& dib) {
    const std::int32_t width = std::abs(dib->GetWidth());
    const std::int32_t height = std::abs(dib->GetHeight());
    const std::int64_t stride = dib->GetStride();
    const std::int32_t header[5] = {width, height, dib->GetBitCount(), static_cast<std::int32_t>(stride),
                                    static_cast<std::int32_t>(dib->GetInfo()->bmiHeader.biCompression)};
    if (!w.Put(header, sizeof header)) return false;
    for (int r = 0; r < height;) {
        if (!dib->GetScanLine(r)) return false;
        const int n = ContiguousRows(dib, r, height, stride);
        if (!w.Put(dib->GetScanLine(r), static_cast<std::size_t>(n) * static_cast<std::size_t>(stride))) return false;
        r += n;
    }
    return true;
}

}  // namespace

bool WriteQELCFile(const std::filesystem::path& path, const std::vector<QELCRawPage>& pages) {
    for (const auto& p : pages)
        if (p.bitmap && !IsArchivableDIB(p.bitmap)) return false;
    sys::AtomicFile file;
    if (!file.Open(path)) return false;
    bool ok = true;
    try {
        PageWriter w(file);
        ok = w.Put(lfkeys::kFourCC, 4) && w.PutValue(kQELCContainerVersion) &&
             w.PutValue(static_cast<std::uint32_t>(pages.size()));
        for (std::size_t i = 0; ok && i < pages.size(); ++i) {
            const QELCRawPage& p = pages[i];
            const std::uint8_t has = p.bitmap ? 1 : 0;
            ok = w.PutValue(has) && (!has || PutRecord(w, p.bitmap)) &&
                 w.PutValue(static_cast<std::uint32_t>(p.text.size())) && w.Put(p.text.data(), p.text.size());
        }
        ok = ok && w.Flush();
    } catch (const std::exception&) {  // no memory for the write buffer
        ok = false;
    }
    if (!ok) {
        file.Discard();
        return false;
    }
    return file.Commit(true);
}

namespace {

// Bytes to read from memory or a file at a position of their own; large
// reads from a file go straight into the destination.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    std::uint64_t Size() const { return m_size; }
    std::uint64_t Pos() const { return m_pos; }
    std::uint64_t Left() const { return m_size - m_pos; }
    // false (and nothing consumed) when fewer than n bytes are left.
    bool Read(void* dst, std::size_t n) {
        if (n > Left()) return false;
        if (!ReadAt(m_pos, static_cast<char*>(dst), n)) return false;
        m_pos += n;
        return true;
    }
    template <class T>
    bool ReadValue(T* v) {
        return Read(v, sizeof *v);
    }
    bool Skip(std::uint64_t n) {
        if (n > Left()) return false;
        m_pos += n;
        return true;
    }
    bool Seek(std::uint64_t pos) {
        if (pos > m_size) return false;
        m_pos = pos;
        return true;
    }

protected:
    virtual bool ReadAt(std::uint64_t pos, char* dst, std::size_t n) = 0;
    std::uint64_t m_size = 0;

private:
    std::uint64_t m_pos = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) { m_size = bytes.size(); }

protected:
    bool ReadAt(std::uint64_t pos, char* dst, std::size_t n) override {
        std::memcpy(dst, m_bytes.data() + pos, n);
        return true;
    }

private:
    std::string_view m_bytes;
};

class FileSource : public ByteSource {
public:
    ~FileSource() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Open(const std::filesystem::path& path) {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) return false;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        m_size = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

protected:
    bool ReadAt(std::uint64_t pos, char* dst, std::size_t n) override {
        while (n > 0) {
            if (pos >= m_bufPos && pos < m_bufPos + m_bufLen) {
                const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(m_bufPos + m_bufLen - pos));
                std::memcpy(dst, m_buf.data() + (pos - m_bufPos), k);
                dst += k;
                pos += k;
                n -= k;
            } else if (n >= kIoBufferBytes) {
                return Fill(pos, dst, n);
            } else {
                if (m_buf.empty()) m_buf.resize(kIoBufferBytes);
                const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kIoBufferBytes, m_size - pos));
                m_bufLen = 0;
                if (!Fill(pos, m_buf.data(), want)) return false;
                m_bufPos = pos;
                m_bufLen = want;
            }
        }
        return true;
    }

private:
    // Exactly n bytes at pos; a file that shrank meanwhile fails.
    bool Fill(std::uint64_t pos, char* dst, std::size_t n) { return sys::ReadAt(m_fd, pos, dst, n); }

    int m_fd = -1;
    std::vector<char> m_buf;
    std::uint64_t m_bufPos = 0;
    std::size_t m_bufLen = 0;
};

struct RecordHeader {
    std::int32_t width = 0, height = 0, bpp = 0, stride = 0, compression = 0;
    std::uint64_t PixelBytes() const { return static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height); }
};

// Reads a record's header and checks that it describes pixels this program
// writes and that they are all present in the source.
bool ReadRecordHeader(ByteSource& in, RecordHeader* h) {
    std::int32_t v[kRecordHeaderBytes / sizeof(std::int32_t)];
    if (!in.Read(v, sizeof v)) return false;
    *h = RecordHeader{v[0], v[1], v[2], v[3], v[4]};
    if (h->width <= 0 || h->height <= 0 || h->width > kDIBMaxDimension || h->height > kDIBMaxDimension) return false;
    if (h->bpp != 8 && h->bpp != 16 && h->bpp != 24 && h->bpp != 32 && h->bpp != 64) return false;
    // A 16-bit record is grey; other 16-bit layouts are never written.
    if (h->bpp == 16 && h->compression != static_cast<std::int32_t>(kDIBCompressionGray16)) return false;
    if (h->stride < RowBytes(h->width, h->bpp)) return false;
    return h->PixelBytes() <= in.Left();
}

// Decodes the pixels of a checked record straight into a new bitmap.
CDIBPtr ReadRecordPixels(ByteSource& in, const RecordHeader& h) {
    auto factory = GetDIBFactory();
    if (!factory) return {};
    CDIBPtr dib = h.bpp == 8 ? factory->GetGrayDIB(h.width, h.height)
                             : factory->GetDIB(h.width, h.height, h.bpp, 0, nullptr, nullptr, h.bpp == 16);
    if (!dib || !dib->GetScanLine(0)) return {};
    const std::int64_t own = dib->GetStride();
    const std::size_t copy = static_cast<std::size_t>(std::min<std::int64_t>(own, h.stride));
    for (int r = 0; r < h.height;) {
        std::uint8_t* out = dib->GetScanLine(r);
        if (!out) return {};
        if (own == h.stride) {
            const int n = ContiguousRows(dib, r, h.height, own);
            if (!in.Read(out, static_cast<std::size_t>(n) * static_cast<std::size_t>(own))) return {};
            r += n;
            continue;
        }
        if (!in.Read(out, copy)) return {};
        if (static_cast<std::int64_t>(copy) < h.stride) {
            if (!in.Skip(static_cast<std::uint64_t>(h.stride) - copy)) return {};
        } else {
            std::memset(out + copy, 0, static_cast<std::size_t>(own) - copy);
        }
        ++r;
    }
    return dib;
}

bool ReadText(ByteSource& in, std::string* text) {
    std::uint32_t length = 0;
    if (!in.ReadValue(&length) || length > in.Left()) return false;
    text->resize(length);
    return in.Read(text->data(), length);
}

bool ReadPages(ByteSource& in, std::vector<QELCRawPage>* pages, bool keepComposite) {
    pages->clear();
    char magic[4];
    if (!in.Read(magic, 4) || std::memcmp(magic, lfkeys::kFourCC, 4) != 0) return false;
    std::uint32_t version = 0, count = 0;
    if (!in.ReadValue(&version) || !in.ReadValue(&count)) return false;
    if (version != kQELCContainerVersion) return false;
    // Every page takes at least five bytes.
    if (static_cast<std::uint64_t>(count) * 5 > in.Left()) return false;
    std::vector<QELCRawPage> read;
    for (std::uint32_t i = 0; i < count; ++i) {
        QELCRawPage page;
        std::uint8_t has = 0;
        if (!in.ReadValue(&has) || has > 1) return false;
        if (has) {
            RecordHeader h;
            if (!ReadRecordHeader(in, &h)) return false;
            if (i == 0 && !keepComposite) {
                // The composite's text follows its pixels: only when there is
                // text is the bitmap the composite rather than the one layer.
                const std::uint64_t pixels = in.Pos();
                if (!in.Skip(h.PixelBytes()) || !ReadText(in, &page.text)) return false;
                if (!page.text.empty()) {
                    page.skippedWidth = h.width;
                    page.skippedHeight = h.height;
                    read.push_back(std::move(page));
                    continue;
                }
                const std::uint64_t after = in.Pos();
                if (!in.Seek(pixels) || !(page.bitmap = ReadRecordPixels(in, h)) || !in.Seek(after)) return false;
                read.push_back(std::move(page));
                continue;
            }
            page.bitmap = ReadRecordPixels(in, h);
            if (!page.bitmap) return false;
        }
        if (!ReadText(in, &page.text)) return false;
        read.push_back(std::move(page));
    }
    if (in.Left() != 0) return false;  // trailing bytes: not a file we wrote
    *pages = std::move(read);
    return true;
}

// Out of memory for a page's text or the page list refuses the file.
bool ReadPagesChecked(ByteSource& in, std::vector<QELCRawPage>* pages, bool keepComposite) {
    try {
        return ReadPages(in, pages, keepComposite);
    } catch (const std::exception&) {
        pages->clear();
        return false;
    }
}

}  // namespace

bool ReadQELCBytes(const std::string& bytes, std::vector<QELCRawPage>* pages, bool keepComposite) {
    MemorySource in(bytes);
    return ReadPagesChecked(in, pages, keepComposite);
}

bool ReadQELCFile(const std::filesystem::path& path, std::vector<QELCRawPage>* pages, bool keepComposite) {
    pages->clear();
    FileSource in;
    if (!in.Open(path)) return false;
    return ReadPagesChecked(in, pages, keepComposite);
}

int LoadQELCPages(const std::vector<QELCRawPage>& raw, QELCLoadedDocument* out) {
    *out = QELCLoadedDocument{};
    CQELCFileFactory factory;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const QELCRawPage& rp = raw[i];
        // Page 0 without text ahead of further pages: the older form's
        // flattened composite.
        if (i == 0 && rp.text.empty() && raw.size() > 1) return kLoadOlderForm;
        if (rp.text.empty()) {
            // A page without text: a single pixel layer from its bitmap.
            if (!rp.bitmap) return kLoadBadValue;
            out->composite = rp.bitmap;
            out->width = rp.bitmap->GetWidth();
            out->height = rp.bitmap->GetHeight();
            out->layers.push_back({std::make_unique<CQELCFileRGBImagePage>(), rp.bitmap});
            return kLoadOk;
        }
        qel::CXMLParser doc;
        if (!doc.Parse(rp.text) || !doc.GetRoot()) return kLoadBadValue;
        const qel::CXMLNode* element = FindPageElement(doc);
        if (!element) return kLoadOlderForm;
        const auto* type = element->FindAttribute(lfkeys::kType);
        std::unique_ptr<CQELCFilePage> page = type ? factory.CreatePage(type->GetValue()) : nullptr;
        if (!page) return kLoadUnknownType;
        if (const int r = page->LoadFromXml(element); r != kLoadOk) return r;
        // Only the composite may come without its pixels.
        const bool skipped = !rp.bitmap && rp.skippedWidth > 0 && rp.skippedHeight > 0;
        if (!rp.bitmap && (!skipped || page->IsLayerPage())) return kLoadBadValue;
        if (page->IsLayerPage()) {
            out->layers.push_back({std::unique_ptr<CQELCFileLayerPage>(static_cast<CQELCFileLayerPage*>(page.release())),
                                   rp.bitmap});
        } else {
            out->root.reset(static_cast<CQELCFileRootPage*>(page.release()));
            out->composite = rp.bitmap;
            out->width = rp.bitmap ? rp.bitmap->GetWidth() : rp.skippedWidth;
            out->height = rp.bitmap ? rp.bitmap->GetHeight() : rp.skippedHeight;
        }
    }
    return raw.empty() ? kLoadBadValue : kLoadOk;
}

}  // namespace layerfile
