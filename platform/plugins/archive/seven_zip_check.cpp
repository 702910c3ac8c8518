#include "platform/plugins/archive/seven_zip_check.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/plugins/abi/archive_abi.h"

namespace apla {
namespace {

constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::uint64_t kStartHeaderBytes = 32;
// The span of a self-extracting program in which libarchive looks for the archive.
constexpr std::uint64_t kSfxFirst = 0x27000, kSfxLast = 0x60000;

// Property ids of the header.
enum : std::uint8_t {
    kEnd = 0x00,
    kHeader = 0x01,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEmptyFile = 0x0F,
    kAnti = 0x10,
    kName = 0x11,
    kCTime = 0x12,
    kATime = 0x13,
    kMTime = 0x14,
    kAttributes = 0x15,
    kEncodedHeader = 0x17,
};

// Coder ids.
constexpr std::uint64_t kCopy = 0x00, kLzma = 0x030101, kLzma2 = 0x21, kPpmd = 0x030401, kBcj2 = 0x0303011B;
// 7-Zip's own limit of coders, and of streams, in one folder.
constexpr std::uint64_t kMaxFolderStreams = 64;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | std::uint64_t{Le32(p + 4)} << 32; }

std::uint64_t BitBytes(std::uint64_t bits) { return bits / 8 + (bits % 8 != 0); }

// Header bytes, taken front to back.
class Cursor {
public:
    Cursor() = default;
    Cursor(const std::uint8_t* p, std::size_t n) : m_p(p), m_left(n) {}

    std::size_t Left() const { return m_left; }
    const std::uint8_t* Data() const { return m_p; }

    bool Byte(std::uint8_t* b) {
        if (!m_left) return false;
        *b = *m_p++;
        --m_left;
        return true;
    }
    // The format's numbers: as many bytes follow the first (lowest first) as
    // it has leading one bits; its bits after them are the highest part.
    bool Number(std::uint64_t* v) {
        std::uint8_t first = 0;
        if (!Byte(&first)) return false;
        int extra = 0;
        while (extra < 8 && (first & (0x80 >> extra))) ++extra;
        std::uint64_t value = 0;
        for (int i = 0; i < extra; ++i) {
            std::uint8_t b = 0;
            if (!Byte(&b)) return false;
            value |= std::uint64_t{b} << (8 * i);
        }
        if (extra < 8) value |= std::uint64_t{static_cast<std::uint8_t>(first & (0xFF >> (extra + 1)))} << (8 * extra);
        *v = value;
        return true;
    }
    // The next `n` bytes as a cursor of their own.
    bool Take(std::uint64_t n, Cursor* part) {
        if (n > m_left) return false;
        *part = Cursor(m_p, static_cast<std::size_t>(n));
        m_p += n;
        m_left -= static_cast<std::size_t>(n);
        return true;
    }
    bool Skip(std::uint64_t n) {
        Cursor ignored;
        return Take(n, &ignored);
    }

private:
    const std::uint8_t* m_p = nullptr;
    std::size_t m_left = 0;
};

// `count` bits, highest first; `set` counts the ones.
bool Bits(Cursor& c, std::uint64_t count, std::uint64_t* set, std::vector<bool>* bits) {
    Cursor part;
    if (!c.Take(BitBytes(count), &part)) return false;
    *set = 0;
    if (bits) bits->assign(count, false);
    for (std::uint64_t i = 0; i < count; ++i) {
        const bool on = (part.Data()[i / 8] >> (7 - i % 8)) & 1;
        *set += on;
        if (bits) (*bits)[i] = on;
    }
    return true;
}

// CRCs of `count` items: all, or those a bit marks.
bool Digests(Cursor& c, std::uint64_t count, std::vector<bool>* defined) {
    std::uint8_t all = 0;
    if (!c.Byte(&all)) return false;
    std::uint64_t set = count;
    if (all) {
        if (count > c.Left() / 4) return false;
        if (defined) defined->assign(count, true);
    } else if (!Bits(c, count, &set, defined)) {
        return false;
    }
    return c.Skip(4 * set);
}

// A time property: its bits, no data kept outside the header, and the times.
bool Times(Cursor& p, std::uint64_t files) {
    std::uint8_t all = 0, external = 0;
    std::uint64_t defined = files;
    if (!p.Byte(&all) || (!all && !Bits(p, files, &defined, nullptr))) return false;
    return p.Byte(&external) && external == 0 && p.Left() == 8 * defined;
}

// The names: UTF-16, each ended by a zero unit, one per file.
bool Names(Cursor& p, std::uint64_t files) {
    std::uint8_t external = 0;
    if (!p.Byte(&external) || external != 0 || p.Left() % 2) return false;
    std::uint64_t ended = 0;
    for (std::size_t i = 0; i + 1 < p.Left() && ended < files; i += 2)
        if (p.Data()[i] == 0 && p.Data()[i + 1] == 0) ++ended;
    return ended == files;
}

// The attributes, taken the way libarchive reads them: the all-defined flag
// and one more byte (the outside-data flag when all are defined), then the
// bits, then the values. The values must end the property exactly, so that
// libarchive goes on where the property ends.
bool Attributes(Cursor& p, std::uint64_t files) {
    std::uint8_t all = 0, second = 0;
    std::uint64_t defined = files;
    if (!p.Byte(&all) || !p.Byte(&second)) return false;
    if (all ? second != 0 : !Bits(p, files, &defined, nullptr)) return false;
    return p.Left() == 4 * defined;
}

struct Coder {
    std::uint64_t id = 0;
    std::uint64_t inStreams = 1, outStreams = 1;
    const std::uint8_t* props = nullptr;
    std::size_t propsSize = 0;
};

struct BindPair {
    std::uint64_t in = 0, out = 0;
};

struct Folder {
    std::vector<Coder> coders;
    std::uint64_t inStreams = 0, outStreams = 0;
    std::vector<BindPair> bindPairs;
    std::vector<std::uint64_t> packed;       // the in-streams packed streams feed, in order
    std::vector<std::uint64_t> unpackSizes;  // one per out-stream
    bool crcDefined = false;
    std::uint64_t unpackStreams = 1;
    std::uint64_t firstPack = 0;  // its first packed stream in the archive's list

    const BindPair* BindingIn(std::uint64_t in) const {
        for (const BindPair& b : bindPairs)
            if (b.in == in) return &b;
        return nullptr;
    }
    // The size of the folder's output: its last out-stream no coder reads.
    std::uint64_t OutputSize() const {
        for (std::uint64_t out = outStreams; out-- > 0;) {
            if (std::none_of(bindPairs.begin(), bindPairs.end(), [&](const BindPair& b) { return b.out == out; }))
                return unpackSizes[out];
        }
        return 0;
    }
};

struct Streams {
    std::uint64_t packPos = 0;
    std::vector<std::uint64_t> packSizes;
    std::vector<Folder> folders;
    std::uint64_t unpackStreams = 0;
};

bool DecodeLzmaProperties(const Coder& k, lzma_filter filters[2]) {
    filters[0] = {k.id == kLzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, nullptr};
    filters[1] = {LZMA_VLI_UNKNOWN, nullptr};
    return lzma_properties_decode(&filters[0], nullptr, k.props, k.propsSize) == LZMA_OK;
}

// The memory the decoder of `k` allocates when it starts.
bool CoderMemory(const Coder& k, std::uint64_t* memory) {
    *memory = 0;
    if (k.id == kPpmd) {
        if (k.propsSize < 5) return false;
        *memory = Le32(k.props + 1);
    } else if (k.id == kLzma || k.id == kLzma2) {
        lzma_filter filters[2];
        if (!DecodeLzmaProperties(k, filters)) return false;
        *memory = lzma_raw_decoder_memusage(filters);
        std::free(filters[0].options);
        if (*memory == UINT64_MAX) return false;
    }
    return true;
}

// One 7-Zip archive, starting at `base`.
class Walk {
public:
    Walk(const ArchiveBytes& bytes, std::uint64_t base) : m_bytes(bytes), m_base(base) {}

    int Run() {
        std::uint8_t start[kStartHeaderBytes];
        if (!m_bytes.read(m_base, start, sizeof start)) return apl::kAmErrCorrupt;
        const std::uint64_t offset = Le64(start + 12), size = Le64(start + 20);
        if (size == 0) return 0;  // an archive without members
        // The header lies in the file behind the start header.
        const std::uint64_t body = m_bytes.size - m_base - kStartHeaderBytes;
        if (offset > body || size > body - offset) return apl::kAmErrCorrupt;
        if (size > kMaxSevenZipHeaderBytes) return apl::kAmErrTooLarge;
        m_headerOffset = offset;
        std::vector<std::uint8_t> header(static_cast<std::size_t>(size));
        if (!m_bytes.read(m_base + kStartHeaderBytes + offset, header.data(), header.size())) return apl::kAmErrCorrupt;

        Cursor c(header.data(), header.size());
        std::uint8_t id = 0;
        if (!c.Byte(&id)) return apl::kAmErrCorrupt;
        if (id == kEncodedHeader) {
            Streams encoded;
            std::vector<std::uint8_t> decoded;
            if (!StreamsInfo(c, &encoded) || !DecodeHeader(encoded, &decoded)) return Code();
            Cursor d(decoded.data(), decoded.size());
            if (!d.Byte(&id) || id != kHeader || !Header(d)) return Code();
        } else if (id != kHeader || !Header(c)) {
            return Code();
        }
        return 0;
    }

private:
    bool Fail(int code = apl::kAmErrCorrupt) {
        if (!m_code) m_code = code;
        return false;
    }
    int Code() const { return m_code ? m_code : apl::kAmErrCorrupt; }

    // Archive properties and additional streams are not read by libarchive:
    // a header with them is refused.
    bool Header(Cursor& c) {
        std::uint8_t id = 0;
        Streams main;
        if (!c.Byte(&id)) return Fail();
        if (id == kMainStreamsInfo && (!StreamsInfo(c, &main) || !c.Byte(&id))) return Fail();
        if (id == kFilesInfo && (!FilesInfo(c, main) || !c.Byte(&id))) return Fail();
        return id == kEnd || Fail();
    }

    bool StreamsInfo(Cursor& c, Streams* s) {
        std::uint8_t id = 0;
        if (!c.Byte(&id)) return Fail();
        if (id == kPackInfo && (!PackInfo(c, s) || !c.Byte(&id))) return Fail();
        if (id == kUnpackInfo && (!UnpackInfo(c, s) || !c.Byte(&id))) return Fail();
        s->unpackStreams = s->folders.size();
        if (id == kSubStreamsInfo && (!SubStreams(c, s) || !c.Byte(&id))) return Fail();
        if (id != kEnd) return Fail();
        // The folders take the packed streams in order.
        std::uint64_t next = 0;
        for (Folder& f : s->folders) {
            f.firstPack = next;
            next += f.packed.size();
            if (next > s->packSizes.size()) return Fail();
        }
        for (const Folder& f : s->folders)
            if (!FolderMemory(*s, f)) return false;
        return true;
    }

    // The packed streams: every one between the start header and the header.
    bool PackInfo(Cursor& c, Streams* s) {
        std::uint64_t count = 0;
        std::uint8_t id = 0;
        if (!c.Number(&s->packPos) || !c.Number(&count) || count == 0 || count > c.Left()) return Fail();
        if (s->packPos > m_headerOffset || !c.Byte(&id) || id != kSize) return Fail();
        s->packSizes.resize(static_cast<std::size_t>(count));
        std::uint64_t end = s->packPos;
        for (std::uint64_t& size : s->packSizes) {
            if (!c.Number(&size) || size > m_headerOffset - end) return Fail();
            end += size;
        }
        if (!c.Byte(&id)) return Fail();
        if (id == kCrc && (!Digests(c, count, nullptr) || !c.Byte(&id))) return Fail();
        return id == kEnd || Fail();
    }

    bool UnpackInfo(Cursor& c, Streams* s) {
        std::uint8_t id = 0, external = 0;
        std::uint64_t count = 0;
        if (!c.Byte(&id) || id != kFolder || !c.Number(&count)) return Fail();
        // A folder takes two bytes at least: its coder count and a coder.
        if (count > c.Left() / 2) return Fail();
        // Folders kept outside the header are not read by libarchive.
        if (!c.Byte(&external) || external != 0) return Fail();
        s->folders.resize(static_cast<std::size_t>(count));
        for (Folder& f : s->folders)
            if (!ReadFolder(c, &f)) return Fail();
        if (!c.Byte(&id) || id != kCodersUnpackSize) return Fail();
        for (Folder& f : s->folders) {
            f.unpackSizes.resize(static_cast<std::size_t>(f.outStreams));
            for (std::uint64_t& size : f.unpackSizes)
                if (!c.Number(&size)) return Fail();
        }
        if (!c.Byte(&id)) return Fail();
        if (id == kCrc) {
            std::vector<bool> defined;
            if (!Digests(c, count, &defined) || !c.Byte(&id)) return Fail();
            for (std::size_t i = 0; i < s->folders.size(); ++i) s->folders[i].crcDefined = defined[i];
        }
        return id == kEnd || Fail();
    }

    bool ReadFolder(Cursor& c, Folder* f) {
        std::uint64_t coders = 0;
        if (!c.Number(&coders) || coders == 0 || coders > kMaxFolderStreams || coders > c.Left()) return false;
        f->coders.resize(static_cast<std::size_t>(coders));
        for (Coder& k : f->coders) {
            std::uint8_t flags = 0;
            Cursor id;
            // Bit 7 announces alternative methods, which nothing writes and libarchive refuses.
            if (!c.Byte(&flags) || (flags & 0x80) || (flags & 0x0F) > 8 || !c.Take(flags & 0x0F, &id)) return false;
            for (std::size_t i = 0; i < id.Left(); ++i) k.id = k.id << 8 | id.Data()[i];
            if ((flags & 0x10) && (!c.Number(&k.inStreams) || !c.Number(&k.outStreams))) return false;
            if (k.inStreams > kMaxFolderStreams || k.outStreams > kMaxFolderStreams) return false;
            f->inStreams += k.inStreams;
            f->outStreams += k.outStreams;
            if (flags & 0x20) {
                std::uint64_t size = 0;
                Cursor props;
                if (!c.Number(&size) || size > kMaxCoderPropertyBytes || !c.Take(size, &props)) return false;
                k.props = props.Data();
                k.propsSize = props.Left();
            }
        }
        if (f->outStreams == 0 || f->outStreams > kMaxFolderStreams || f->inStreams > kMaxFolderStreams ||
            f->inStreams + 1 < f->outStreams)
            return false;
        f->bindPairs.resize(static_cast<std::size_t>(f->outStreams - 1));
        for (BindPair& b : f->bindPairs)
            if (!c.Number(&b.in) || !c.Number(&b.out) || b.in >= f->inStreams || b.out >= f->outStreams) return false;
        const std::uint64_t packedCount = f->inStreams - f->bindPairs.size();
        if (packedCount == 0) return false;
        if (packedCount == 1) {
            for (std::uint64_t in = 0; in < f->inStreams && f->packed.empty(); ++in)
                if (!f->BindingIn(in)) f->packed.push_back(in);
            return !f->packed.empty();
        }
        f->packed.resize(static_cast<std::size_t>(packedCount));
        for (std::uint64_t& in : f->packed)
            if (!c.Number(&in) || in >= f->inStreams) return false;
        return true;
    }

    bool SubStreams(Cursor& c, Streams* s) {
        std::uint8_t id = 0;
        if (!c.Byte(&id)) return Fail();
        std::uint64_t total = s->folders.size();
        if (id == kNumUnpackStream) {
            total = 0;
            // Every stream of a folder past its first takes a size byte of its own.
            for (Folder& f : s->folders) {
                if (!c.Number(&f.unpackStreams) || f.unpackStreams > c.Left() + 1) return Fail();
                total += f.unpackStreams;
            }
            if (total > s->folders.size() + c.Left() || !c.Byte(&id)) return Fail();
        }
        if (id == kSize) {
            for (const Folder& f : s->folders) {
                std::uint64_t sum = 0;
                for (std::uint64_t i = 1; i < f.unpackStreams; ++i) {
                    std::uint64_t size = 0;
                    if (!c.Number(&size) || size > f.OutputSize() - sum) return Fail();
                    sum += size;
                }
            }
            if (!c.Byte(&id)) return Fail();
        } else if (std::any_of(s->folders.begin(), s->folders.end(), [](const Folder& f) { return f.unpackStreams > 1; })) {
            return Fail();
        }
        std::uint64_t digests = 0;
        for (const Folder& f : s->folders)
            if (f.unpackStreams != 1 || !f.crcDefined) digests += f.unpackStreams;
        if (id == kCrc && (!Digests(c, digests, nullptr) || !c.Byte(&id))) return Fail();
        s->unpackStreams = total;
        return id == kEnd || Fail();
    }

    bool FilesInfo(Cursor& c, const Streams& s) {
        std::uint64_t files = 0, empty = 0;
        // Every file is named, with two bytes at least.
        if (!c.Number(&files) || files > c.Left() / 2) return Fail();
        bool emptySeen = false, named = false, attributed = false;
        for (;;) {
            std::uint8_t type = 0;
            std::uint64_t size = 0;
            Cursor p;
            if (!c.Byte(&type)) return Fail();
            if (type == kEnd) break;
            if (!c.Number(&size) || !c.Take(size, &p)) return Fail();
            bool ok = true;
            switch (type) {
                case kEmptyStream:
                    ok = !emptySeen && size == BitBytes(files) && Bits(p, files, &empty, nullptr);
                    emptySeen = true;
                    break;
                case kEmptyFile:
                case kAnti:
                    // Read once the empty streams are known, skipped before.
                    ok = empty == 0 || size == BitBytes(empty);
                    break;
                case kCTime:
                case kATime:
                case kMTime: ok = Times(p, files); break;
                case kName:
                    ok = !named && Names(p, files);
                    named = true;
                    break;
                case kAttributes:
                    ok = !attributed && Attributes(p, files);
                    attributed = true;
                    break;
                default: break;  // skipped by its size
            }
            if (!ok) return Fail();
        }
        // A file that is not an empty stream takes one of the folders' streams.
        return (named || files == 0) && files - empty <= s.unpackStreams ? true : Fail();
    }

    // The size of what flows into in-stream `in` of `f`: a coder's output or a packed stream.
    bool InputSize(const Streams& s, const Folder& f, std::uint64_t in, std::uint64_t* size) const {
        if (const BindPair* b = f.BindingIn(in)) {
            *size = f.unpackSizes[b->out];
            return true;
        }
        const auto it = std::find(f.packed.begin(), f.packed.end(), in);
        if (it == f.packed.end()) return false;
        *size = s.packSizes[f.firstPack + static_cast<std::uint64_t>(it - f.packed.begin())];
        return true;
    }

    bool FolderMemory(const Streams& s, const Folder& f) {
        std::uint64_t firstIn = 0;
        for (const Coder& k : f.coders) {
            std::uint64_t memory = 0;
            if (!CoderMemory(k, &memory)) return Fail();
            if (memory > kMaxCoderMemory) return Fail(apl::kAmErrTooLarge);
            if (k.id == kBcj2) {
                // libarchive decodes BCJ2's call, jump and range-coder
                // streams whole into memory before the main one.
                if (k.inStreams != 4) return Fail();
                std::uint64_t held = 0;
                for (std::uint64_t in = firstIn + 1; in < firstIn + 4; ++in) {
                    std::uint64_t size = 0;
                    if (!InputSize(s, f, in, &size)) return Fail();
                    if (size > kMaxCoderMemory - held) return Fail(apl::kAmErrTooLarge);
                    held += size;
                }
            }
            firstIn += k.inStreams;
        }
        return true;
    }

    // A compressed header, decoded as 7-Zip and libarchive write it: one
    // folder of one coder, stored, LZMA or LZMA2. The decoded bytes grow with
    // what the stream holds, so a header declaring more than its stream
    // decodes to is refused as damaged after decoding what is there; one that
    // truly decodes past kMaxSevenZipHeaderBytes is too large.
    bool DecodeHeader(const Streams& s, std::vector<std::uint8_t>* out) {
        if (s.folders.size() != 1 || s.folders[0].coders.size() != 1 || s.folders[0].packed.size() != 1) return Fail();
        const Folder& f = s.folders[0];
        const Coder& k = f.coders[0];
        if (k.id != kCopy && k.id != kLzma && k.id != kLzma2) return Fail();
        const std::uint64_t packed = s.packSizes[f.firstPack], size = f.OutputSize();
        if (packed > kMaxSevenZipHeaderBytes) return Fail(apl::kAmErrTooLarge);
        std::vector<std::uint8_t> in(static_cast<std::size_t>(packed));
        std::uint64_t at = s.packPos;
        for (std::uint64_t i = 0; i < f.firstPack; ++i) at += s.packSizes[i];
        if (!m_bytes.read(m_base + kStartHeaderBytes + at, in.data(), in.size())) return Fail();
        if (k.id == kCopy) {
            if (packed < size) return Fail();
            if (size > kMaxSevenZipHeaderBytes) return Fail(apl::kAmErrTooLarge);
            in.resize(static_cast<std::size_t>(size));
            *out = std::move(in);
            return true;
        }
        lzma_filter filters[2];
        if (!DecodeLzmaProperties(k, filters)) return Fail();
        lzma_stream stream = LZMA_STREAM_INIT;
        const lzma_ret init = lzma_raw_decoder(&stream, filters);
        std::free(filters[0].options);
        if (init != LZMA_OK) return Fail();
        stream.next_in = in.data();
        stream.avail_in = in.size();
        const std::uint64_t limit = std::min(size, kMaxSevenZipHeaderBytes + 1);
        out->clear();
        while (out->size() < limit) {
            const std::size_t done = out->size();
            const std::size_t availIn = stream.avail_in;
            out->resize(static_cast<std::size_t>(std::min<std::uint64_t>(limit, std::max<std::size_t>(2 * done, 1 << 16))));
            stream.next_out = out->data() + done;
            stream.avail_out = out->size() - done;
            const lzma_ret r = lzma_code(&stream, LZMA_RUN);
            out->resize(out->size() - stream.avail_out);
            if (r != LZMA_OK || (out->size() == done && stream.avail_in == availIn)) break;
        }
        lzma_end(&stream);
        if (out->size() > kMaxSevenZipHeaderBytes) return Fail(apl::kAmErrTooLarge);
        return out->size() == size || Fail();
    }

    const ArchiveBytes& m_bytes;
    const std::uint64_t m_base;
    std::uint64_t m_headerOffset = 0;  // the header's offset behind the start header: packed streams end before it
    int m_code = 0;
};

// A start header that libarchive takes for one: the signature and the CRC
// of the offsets that follow.
bool IsStartHeader(const ArchiveBytes& bytes, std::uint64_t at) {
    std::uint8_t start[kStartHeaderBytes];
    if (!bytes.read(at, start, sizeof start) || std::memcmp(start, kSignature, sizeof kSignature) != 0) return false;
    return crc32(0, start + 12, 20) == Le32(start + 8);
}

}  // namespace

int CheckSevenZip(const ArchiveBytes& bytes) {
    std::uint8_t head[6] = {};
    if (bytes.size < 2 || !bytes.read(0, head, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, bytes.size))))
        return 0;
    if (std::memcmp(head, kSignature, sizeof kSignature) == 0)
        return IsStartHeader(bytes, 0) ? Walk(bytes, 0).Run() : apl::kAmErrCorrupt;
    // A self-extracting program: every start header in the span libarchive
    // searches passes, whichever it takes.
    const bool program = (head[0] == 'M' && head[1] == 'Z') || std::memcmp(head, "\x7F" "ELF", 4) == 0;
    if (!program || bytes.size < kSfxFirst + kStartHeaderBytes) return 0;
    std::vector<std::uint8_t> span(static_cast<std::size_t>(std::min(bytes.size, kSfxLast + kStartHeaderBytes) - kSfxFirst));
    if (!bytes.read(kSfxFirst, span.data(), span.size())) return apl::kAmErrCorrupt;
    for (std::size_t i = 0; i + kStartHeaderBytes <= span.size(); ++i) {
        if (span[i] != kSignature[0] || std::memcmp(&span[i], kSignature, sizeof kSignature) != 0) continue;
        if (!IsStartHeader(bytes, kSfxFirst + i)) continue;
        if (const int code = Walk(bytes, kSfxFirst + i).Run()) return code;
    }
    return 0;
}

}  // namespace apla
