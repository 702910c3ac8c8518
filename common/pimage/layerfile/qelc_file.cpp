#include "common/pimage/layerfile/qelc_file.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <streambuf>

#include <cereal/archives/binary.hpp>

#include "common/pimage/layers/dib_archive.h"
#include "core/constants/layered_file_keys.h"
#include "platform/system/fs.h"

namespace layerfile {

namespace {

// An output stream buffer over the atomic file, so large documents stream to
// disk instead of into memory.
class AtomicFileBuf : public std::streambuf {
public:
    explicit AtomicFileBuf(sys::AtomicFile& file) : m_file(file) { setp(m_buf, m_buf + sizeof m_buf); }
    int sync() override { return Flush() ? 0 : -1; }
    bool ok() const { return m_ok; }

protected:
    int_type overflow(int_type ch) override {
        if (!Flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (n > static_cast<std::streamsize>(sizeof m_buf)) {
            if (!Flush() || !m_file.Write(s, static_cast<size_t>(n))) {
                m_ok = false;
                return 0;
            }
            return n;
        }
        return std::streambuf::xsputn(s, n);
    }

private:
    bool Flush() {
        const auto n = pptr() - pbase();
        if (n > 0 && !m_file.Write(pbase(), static_cast<size_t>(n))) m_ok = false;
        setp(m_buf, m_buf + sizeof m_buf);
        return m_ok;
    }
    sys::AtomicFile& m_file;
    char m_buf[1 << 16];
    bool m_ok = true;
};

}  // namespace

bool WriteQELCFile(const std::filesystem::path& path, const std::vector<QELCRawPage>& pages) {
    for (const auto& p : pages)
        if (p.bitmap && !IsArchivableDIB(p.bitmap)) return false;
    sys::AtomicFile file;
    if (!file.Open(path)) return false;
    {
        auto buf = std::make_unique<AtomicFileBuf>(file);
        std::ostream out(buf.get());
        try {
            cereal::BinaryOutputArchive ar(out);
            ar(cereal::binary_data(lfkeys::kFourCC, 4));
            ar(kQELCContainerVersion, static_cast<std::uint32_t>(pages.size()));
            for (const auto& p : pages) {
                const std::uint8_t has = p.bitmap ? 1 : 0;
                ar(has);
                if (has) WriteDIBRecord(ar, p.bitmap);
                ar(static_cast<std::uint32_t>(p.text.size()));
                ar(cereal::binary_data(p.text.data(), p.text.size()));
            }
        } catch (const std::exception&) {
            file.Discard();
            return false;
        }
        out.flush();
        if (!out || !buf->ok()) {
            file.Discard();
            return false;
        }
    }
    return file.Commit(true);
}

namespace {

bool ReadStream(std::istream& in, std::uint64_t size, std::vector<QELCRawPage>* pages) {
    pages->clear();
    auto left = [&]() -> std::uint64_t {
        const auto pos = in.tellg();
        return pos < 0 ? 0 : size - static_cast<std::uint64_t>(pos);
    };
    try {
        cereal::BinaryInputArchive ar(in);
        char magic[4];
        ar(cereal::binary_data(magic, 4));
        if (std::memcmp(magic, lfkeys::kFourCC, 4) != 0) return false;
        std::uint32_t version = 0, count = 0;
        ar(version, count);
        if (version != kQELCContainerVersion) return false;
        // Every page takes at least five bytes.
        if (static_cast<std::uint64_t>(count) * 5 > left()) return false;
        std::vector<QELCRawPage> read;
        for (std::uint32_t i = 0; i < count; ++i) {
            QELCRawPage page;
            std::uint8_t has = 0;
            ar(has);
            if (has > 1) return false;
            if (has) {
                page.bitmap = ReadDIBRecord(ar, left());
                if (!page.bitmap) return false;
            }
            std::uint32_t length = 0;
            ar(length);
            if (length > left()) return false;
            page.text.resize(length);
            ar(cereal::binary_data(page.text.data(), length));
            read.push_back(std::move(page));
        }
        if (left() != 0) return false;  // trailing bytes: not a file we wrote
        *pages = std::move(read);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool ReadQELCBytes(const std::string& bytes, std::vector<QELCRawPage>* pages) {
    std::istringstream in(bytes, std::ios::binary);
    return ReadStream(in, bytes.size(), pages);
}

bool ReadQELCFile(const std::filesystem::path& path, std::vector<QELCRawPage>* pages) {
    pages->clear();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    return ReadStream(in, size, pages);
}

int LoadQELCPages(const std::vector<QELCRawPage>& raw, QELCLoadedDocument* out) {
    *out = QELCLoadedDocument{};
    CQELCFileFactory factory;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const QELCRawPage& rp = raw[i];
        if (rp.text.empty()) {
            // A page without text: a single pixel layer from its bitmap.
            if (!rp.bitmap) return kLoadBadValue;
            out->composite = rp.bitmap;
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
        if (!rp.bitmap) return kLoadBadValue;
        if (page->IsLayerPage()) {
            out->layers.push_back({std::unique_ptr<CQELCFileLayerPage>(static_cast<CQELCFileLayerPage*>(page.release())),
                                   rp.bitmap});
        } else {
            out->root.reset(static_cast<CQELCFileRootPage*>(page.release()));
            out->composite = rp.bitmap;
        }
    }
    return raw.empty() ? kLoadBadValue : kLoadOk;
}

}  // namespace layerfile
