#include "plugins/image_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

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
        if (m_mapping) ::munmap(m_mapping, m_mappingLength);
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
