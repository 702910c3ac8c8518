#include "plugins/image_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/system/text.h"

#include "plugins/plugin_guard.h"
#include "plugins/plugin_text.h"

namespace {

constexpr std::uint64_t kWindowStep = 0x4000000;  // 64 MiB

}  // namespace

ImageSource::~ImageSource() = default;
int ImageSource::Open() { return 1; }
int ImageSource::IsLittleEndian() { return 1; }

int ImageSource::EnsureBytes(unsigned count) {
    if (m_available >= 0 && static_cast<unsigned>(m_available) >= count) return 1;
    m_available = m_size;
    return m_size >= 0 && static_cast<unsigned>(m_size) >= count ? 1 : 0;
}

void ImageSource::Close() {}
const char16_t* ImageSource::GetName(std::int32_t*) { return nullptr; }
void ImageSource::SetName(const char16_t*) {}
int ImageSource::IdentifyByName() { return 0; }
const char16_t* ImageSource::GetDisplayName() { return nullptr; }

extern "C" int EnsureSourceBytes(void* context, unsigned count, std::int32_t* available, void*) {
    auto* source = static_cast<ImageSource*>(context);
    if (!source) return 0;
    const int r = source->EnsureBytes(count);
    if (available) *available = source->m_available;
    return r;
}

// ---- files ------------------------------------------------------------------------

FileImageSource::FileImageSource(const std::string& path, std::int32_t offset, std::int32_t size)
    : m_path(plugtext::ToWide(std::string_view(path))), m_offset(offset < 0 ? 0 : offset),
      m_requestedSize(size < 0 ? 0 : size) {
    m_size = m_requestedSize;
}

FileImageSource::~FileImageSource() { Close(); }

int FileImageSource::Open() {
    if (m_file >= 0) return 1;
    const std::string path = plugtext::ToNarrow(std::u16string_view(m_path));
    m_file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_file < 0) return 0;
    struct stat st;
    if (::fstat(m_file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= m_offset) {
        // An empty file (or one ending before the offset) cannot be mapped.
        ::close(m_file);
        m_file = -1;
        return 0;
    }
    std::uint64_t length = static_cast<std::uint64_t>(st.st_size) - static_cast<std::uint64_t>(m_offset);
    if (m_requestedSize > 0 && static_cast<std::uint64_t>(m_requestedSize) < length) length = m_requestedSize;
    // The content's size is a 32-bit count: larger files are seen through a
    // window of whole 64 MiB steps from the start of the content.
    if (length > static_cast<std::uint64_t>(INT_MAX)) length = (static_cast<std::uint64_t>(INT_MAX) / kWindowStep) * kWindowStep;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t aligned = static_cast<std::uint64_t>(m_offset) / page * page;
    const std::uint64_t lead = static_cast<std::uint64_t>(m_offset) - aligned;
    void* view = MAP_FAILED;
    while (true) {
        view = ::mmap(nullptr, length + lead, PROT_READ, MAP_PRIVATE, m_file, static_cast<off_t>(aligned));
        if (view != MAP_FAILED || length < 2 * kWindowStep) break;
        length -= kWindowStep;
    }
    if (view == MAP_FAILED) {
        ::close(m_file);
        m_file = -1;
        return 0;
    }
    m_mapping = view;
    m_mappingLength = length + lead;
    plugguard::RegisterMappedSource(m_mapping, m_mappingLength);
    m_data = static_cast<const std::uint8_t*>(view) + lead;
    if (length >= 2) {
        if (m_data[0] == 'I' && m_data[1] == 'I') m_littleEndian = 1;
        if (m_data[0] == 'M' && m_data[1] == 'M') m_littleEndian = 0;
    }
    if (m_size == 0 || static_cast<std::uint64_t>(m_size) > length) m_size = static_cast<std::int32_t>(length);
    m_available = m_size;
    return 1;
}

void FileImageSource::Close() {
    if (m_file >= 0) {
        if (m_mapping) {
            plugguard::UnregisterMappedSource(m_mapping);
            ::munmap(m_mapping, m_mappingLength);
        }
        m_mapping = nullptr;
        m_mappingLength = 0;
        ::close(m_file);
        m_file = -1;
    }
    m_data = nullptr;
    m_size = m_requestedSize;
    m_available = 0;
}

const char16_t* FileImageSource::GetName(std::int32_t* notAFile) {
    if (notAFile) *notAFile = 0;
    return m_path.c_str();
}

void FileImageSource::SetName(const char16_t* name) { m_path = name ? name : u""; }

// ---- memory -------------------------------------------------------------------------

MemoryImageSource::MemoryImageSource(const std::u16string& name, const std::uint8_t* data, std::int32_t size,
                                     bool ownsData, bool identifyByName)
    : m_name(name.substr(0, 260)), m_ownsData(ownsData ? 1 : 0), m_identifyByName(identifyByName ? 1 : 0) {
    m_data = data;
    m_size = m_available = size < 0 ? 0 : size;
}

MemoryImageSource::~MemoryImageSource() {
    if (m_ownsData) delete[] m_data;
}

const char16_t* MemoryImageSource::GetName(std::int32_t* notAFile) {
    if (notAFile) *notAFile = 1;
    return m_name.c_str();
}

// ---- resources ------------------------------------------------------------------------

namespace {

// The bytes of every resource read so far, by file path; never released.
const std::vector<std::uint8_t>* LoadResourceBytes(const std::filesystem::path& file) {
    static std::mutex lock;
    static std::map<std::filesystem::path, std::unique_ptr<const std::vector<std::uint8_t>>> loaded;
    std::lock_guard<std::mutex> lk(lock);
    if (auto it = loaded.find(file); it != loaded.end()) return it->second.get();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > static_cast<std::uintmax_t>(INT_MAX)) return nullptr;
    auto bytes = std::make_unique<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size))) return nullptr;
    return (loaded[file] = std::move(bytes)).get();
}

}  // namespace

ResourceImageSource::ResourceImageSource(const std::u16string& name, const Module& module, std::uint16_t resourceId)
    : ResourceImageSource(name, module, std::to_string(resourceId)) {}

ResourceImageSource::ResourceImageSource(const std::u16string& name, const Module& module,
                                         const std::string& resourceName)
    : m_module(module), m_resourceName(resourceName), m_name(name.substr(0, 260)) {}

ResourceImageSource::~ResourceImageSource() { Close(); }

int ResourceImageSource::Open() {
    if (m_resourceName.empty()) return 0;
    const std::filesystem::path folder = m_module / "custom" / "RCDATA";
    std::error_code ec;
    std::filesystem::path found;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        if (!sys::EqualsNoCase(it->path().stem().string(), m_resourceName)) continue;
        // Several files of one name: the first in name order, so the choice
        // does not depend on the directory's order.
        if (found.empty() || it->path() < found) found = it->path();
    }
    if (found.empty()) return 0;
    const std::vector<std::uint8_t>* bytes = LoadResourceBytes(found);
    if (!bytes) return 0;
    m_data = bytes->data();
    m_size = m_available = static_cast<std::int32_t>(bytes->size());
    return 1;
}

void ResourceImageSource::Close() {
    m_data = nullptr;
    m_size = 0;
    m_available = 0;
}

const char16_t* ResourceImageSource::GetName(std::int32_t* notAFile) {
    if (notAFile) *notAFile = 1;
    return m_name.c_str();
}
