#include "platform/plugins/archive/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/plugins/abi/archive_abi.h"
#include "platform/plugins/archive/archive_bytes.h"
#include "platform/plugins/archive/seven_zip_check.h"

namespace apla {
namespace {

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;

struct Fd {
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

Reader OpenReader(Format format, const std::string& passphrase) {
    Reader a(archive_read_new());
    if (!a) return a;
    switch (format) {
        case Format::Zip: archive_read_support_format_zip(a.get()); break;
        case Format::SevenZip: archive_read_support_format_7zip(a.get()); break;
        case Format::Tar: archive_read_support_format_tar(a.get()); break;
        case Format::Rar:
            archive_read_support_format_rar(a.get());
            archive_read_support_format_rar5(a.get());
            break;
        case Format::Any:
            archive_read_support_format_zip(a.get());
            archive_read_support_format_7zip(a.get());
            archive_read_support_format_tar(a.get());
            archive_read_support_format_rar(a.get());
            archive_read_support_format_rar5(a.get());
            break;
    }
    // xz is decoded by XzSource, within a memory limit libarchive's own xz
    // filter does not set.
    archive_read_support_filter_gzip(a.get());
    archive_read_support_filter_bzip2(a.get());
    archive_read_support_filter_zstd(a.get());
    if (!passphrase.empty()) archive_read_add_passphrase(a.get(), passphrase.c_str());
    return a;
}

// An xz-compressed archive, decoded for libarchive. libarchive's own xz
// filter lets the decoder allocate whatever a block header asks for (up to a
// 4 GB dictionary from a file of a hundred bytes); here the decoder is held
// to kMaxCoderMemory, and a stream that needs more is refused as too large.
class XzSource {
public:
    explicit XzSource(ArchiveBytes bytes) : m_bytes(std::move(bytes)), m_in(1 << 16), m_out(1 << 16) {}
    ~XzSource() { lzma_end(&m_stream); }
    XzSource(const XzSource&) = delete;
    XzSource& operator=(const XzSource&) = delete;

    static bool Holds(const ArchiveBytes& bytes) {
        static const std::uint8_t kMagic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
        std::uint8_t head[6];
        return bytes.size >= sizeof head && bytes.read(0, head, sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0;
    }
    bool Refused() const { return m_refused; }

    // libarchive's read call-back.
    static la_ssize_t Read(archive* a, void* self, const void** block) {
        return static_cast<XzSource*>(self)->Next(a, block);
    }

private:
    la_ssize_t Next(archive* a, const void** block) {
        if (!m_started) {
            m_started = true;
            if (lzma_stream_decoder(&m_stream, kMaxCoderMemory, LZMA_CONCATENATED) != LZMA_OK)
                return Error(a, ENOMEM, "no xz decoder");
        }
        *block = m_out.data();
        m_stream.next_out = m_out.data();
        m_stream.avail_out = m_out.size();
        while (!m_ended && m_stream.avail_out == m_out.size()) {
            if (m_stream.avail_in == 0 && m_offset < m_bytes.size) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(m_in.size(), m_bytes.size - m_offset));
                if (!m_bytes.read(m_offset, m_in.data(), n)) return Error(a, EIO, "the archive cannot be read");
                m_offset += n;
                m_stream.next_in = m_in.data();
                m_stream.avail_in = n;
            }
            const lzma_action action = m_stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN;
            const lzma_ret r = lzma_code(&m_stream, action);
            if (r == LZMA_STREAM_END) {
                m_ended = true;
            } else if (r == LZMA_MEMLIMIT_ERROR) {
                m_refused = true;
                return Error(a, ENOMEM, "the xz stream needs more memory than allowed");
            } else if (r != LZMA_OK) {
                return Error(a, EILSEQ, "damaged xz stream");
            }
        }
        return static_cast<la_ssize_t>(m_out.size() - m_stream.avail_out);
    }
    static la_ssize_t Error(archive* a, int error, const char* text) {
        archive_set_error(a, error, "%s", text);
        return ARCHIVE_FATAL;
    }

    ArchiveBytes m_bytes;
    std::uint64_t m_offset = 0;
    lzma_stream m_stream = LZMA_STREAM_INIT;
    std::vector<std::uint8_t> m_in, m_out;
    bool m_started = false, m_ended = false, m_refused = false;
};

// An archive opened for libarchive, after the checks its readers need
// (libarchive trusts what 7-Zip headers and xz block headers declare).
struct Opened {
    Fd fd;
    std::unique_ptr<XzSource> xz;
    Reader reader;  // freed first: it reads through the two above

    // `code`, or too large when the xz decoder needed more than allowed.
    int Code(int code) const { return code != 0 && xz && xz->Refused() ? apl::kAmErrTooLarge : code; }
};

// 0, or the code of the refusal. `openPlain` hands libarchive the bytes
// themselves when they are not xz-compressed.
int OpenChecked(const ArchiveBytes& bytes, Format format, const std::string& passphrase, Opened* o,
                const std::function<int(archive*)>& openPlain) {
    if (const int code = CheckSevenZip(bytes)) return code;
    o->reader = OpenReader(format, passphrase);
    if (!o->reader) return apl::kAmErrCorrupt;
    int r;
    if (XzSource::Holds(bytes)) {
        o->xz = std::make_unique<XzSource>(bytes);
        r = archive_read_open(o->reader.get(), o->xz.get(), nullptr, &XzSource::Read, nullptr);
    } else {
        r = openPlain(o->reader.get());
    }
    return r == ARCHIVE_OK ? 0 : o->Code(apl::kAmErrNotArchive);
}

int OpenFile(const std::string& path, const std::string& passphrase, Opened* o) {
    o->fd.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (o->fd.fd < 0) return apl::kAmErrNotArchive;
    const int fd = o->fd.fd;
    return OpenChecked(FileBytes(fd), Format::Any, passphrase, o,
                       [fd](archive* a) { return archive_read_open_fd(a, fd, 1 << 16); });
}

std::string EntryPath(archive_entry* e) {
    if (const char* p = archive_entry_pathname_utf8(e)) return p;
    if (const char* p = archive_entry_pathname(e)) return p;
    return {};
}

Member Describe(archive_entry* e) {
    Member m;
    m.path = EntryPath(e);
    m.sizeKnown = archive_entry_size_is_set(e) != 0;
    m.size = m.sizeKnown ? static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(e))) : 0;
    m.modified = archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : 0;
    const mode_t type = archive_entry_filetype(e);
    m.folder = type == AE_IFDIR;
    m.link = (type != AE_IFDIR && type != AE_IFREG) || archive_entry_hardlink(e) != nullptr ||
             archive_entry_symlink(e) != nullptr;
    m.unsafe = !IsSafeMemberPath(m.path);
    m.encrypted = archive_entry_is_encrypted(e) != 0;
    return m;
}

// Whether the current member is a ZIP member compressed with LZMA or xz.
// libarchive decodes those with no memory limit and whatever dictionary the
// member's data declares (4 GB from a file of a hundred bytes), from the
// first read or skip of the data on: the walk stops before it.
bool HasUnboundedZipDecoder(archive* a) {
    const char* name = archive_format_name(a);
    return name && std::strncmp(name, "ZIP", 3) == 0 && (std::strstr(name, "(lzma)") || std::strstr(name, "(xz)"));
}

// Walks the members; `each` reads or skips the data and may stop the walk.
template <class Each>
ReadResult Walk(archive* a, std::vector<Member>* out, Each each) {
    ReadResult result;
    archive_entry* e = nullptr;
    for (std::size_t i = 0;; ++i) {
        const int r = archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            result.code = i == 0 ? apl::kAmErrNotArchive : apl::kAmErrCorrupt;
            break;
        }
        if (i >= kMaxMembers || HasUnboundedZipDecoder(a)) {
            result.code = apl::kAmErrTooLarge;
            break;
        }
        Member m = Describe(e);
        result.encrypted = result.encrypted || m.encrypted;
        if (out) out->push_back(m);
        if (!each(i, e, m)) break;
    }
    return result;
}

// Reads the current member's data block by block, in order, handing each to
// `sink` (the offset it starts at, the bytes); 0, or the first code of a
// failure or of `sink`. What is written grows only with the data present:
// every block must start where the ones before it ended (a block beyond
// leaves a hole, a sparse member's, that no data of the archive fills) and
// stay within the member's declared size and the plug-in's limit; the data
// must reach the declared size.
template <class Sink>
int ReadMemberData(archive* a, const Member& m, Sink sink) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    std::uint64_t end = 0;
    for (int r; (r = archive_read_data_block(a, &block, &size, &offset)) != ARCHIVE_EOF;) {
        if (r < ARCHIVE_WARN) return m.encrypted ? apl::kAmErrPassword : apl::kAmErrCorrupt;
        if (offset < 0 || static_cast<std::uint64_t>(offset) != end) return apl::kAmErrTooLarge;
        if (size > kMaxMemberBytes - end || (m.sizeKnown && size > m.size - std::min(m.size, end)))
            return apl::kAmErrTooLarge;
        if (size == 0) continue;
        if (const int code = sink(end, block, size)) return code;
        end += size;
    }
    return m.sizeKnown && end != m.size ? apl::kAmErrCorrupt : 0;
}

}  // namespace

bool IsSafeMemberPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    // A drive or device prefix ("C:", "\\?\") counts as absolute too.
    if (path.size() >= 2 && path[1] == ':') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

Format FormatOfName(const std::string& path) {
    const std::string p = Lower(path);
    if (EndsWith(p, ".zip")) return Format::Zip;
    if (EndsWith(p, ".7z")) return Format::SevenZip;
    if (EndsWith(p, ".rar")) return Format::Rar;
    for (const char* t : {".tar", ".tgz", ".tbz", ".tbz2", ".txz", ".tar.gz", ".tar.bz2", ".tar.xz"})
        if (EndsWith(p, t)) return Format::Tar;
    return Format::Any;
}

ReadResult ListFile(const std::string& path, const std::string& passphrase, std::vector<Member>* out) {
    out->clear();
    Opened o;
    if (const int code = OpenFile(path, passphrase, &o)) return ReadResult{code, false};
    archive* a = o.reader.get();
    ReadResult result = Walk(a, out, [&](std::size_t, archive_entry*, const Member&) {
        archive_read_data_skip(a);
        return true;
    });
    result.code = o.Code(result.code);
    return result;
}

ReadResult ListMemory(const void* data, std::size_t size, Format format, std::vector<Member>* out) {
    out->clear();
    Opened o;
    if (const int code = OpenChecked(MemoryBytes(data, size), format, "", &o,
                                     [&](archive* a) { return archive_read_open_memory(a, data, size); }))
        return ReadResult{code, false};
    archive* a = o.reader.get();
    ReadResult result = Walk(a, out, [&](std::size_t, archive_entry*, const Member& m) {
        if (!m.folder && !m.link) ReadMemberData(a, m, [](std::uint64_t, const void*, std::size_t) { return 0; });
        return true;
    });
    result.code = o.Code(result.code);
    return result;
}

namespace {

// The folder `parts` names below `root`, made as needed; -1 when a part is
// a link or not a folder.
int OpenFolderBeneath(int root, const std::vector<std::string>& parts, std::size_t count) {
    int fd = ::dup(root);
    for (std::size_t i = 0; i < count && fd >= 0; ++i) {
        if (parts[i].empty() || parts[i] == ".") continue;
        if (::mkdirat(fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
            ::close(fd);
            return -1;
        }
        const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    return parts;
}

std::string TempName(const std::string& name) {
    static thread_local std::mt19937 random{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    return "." + name + suffix;
}

}  // namespace

int ExtractMember(const std::string& archivePath, const std::string& passphrase, std::size_t index,
                  const std::string& folder, const std::function<bool(std::uint64_t, std::uint64_t)>& progress) {
    Opened o;
    if (const int code = OpenFile(archivePath, passphrase, &o)) return code;
    archive* a = o.reader.get();
    int code = apl::kAmErrNoMember;
    const ReadResult walked = Walk(a, nullptr, [&](std::size_t i, archive_entry*, const Member& m) {
        if (i != index) {
            archive_read_data_skip(a);
            return true;
        }
        if (m.unsafe || m.link) {
            code = apl::kAmErrUnsafePath;
            return false;
        }
        Fd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (root.fd < 0) {
            code = apl::kAmErrWrite;
            return false;
        }
        const std::vector<std::string> parts = SplitPath(m.path);
        if (parts.empty()) {
            code = apl::kAmErrUnsafePath;
            return false;
        }
        Fd dir(OpenFolderBeneath(root.fd, parts, m.folder ? parts.size() : parts.size() - 1));
        if (dir.fd < 0) {
            code = apl::kAmErrUnsafePath;  // a link or a file where a folder belongs
            return false;
        }
        if (m.folder) {
            code = 0;
            return false;
        }
        const std::string name = parts.back();
        const std::string temp = TempName(name);
        Fd out(::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.fd < 0) {
            code = apl::kAmErrWrite;
            return false;
        }
        code = ReadMemberData(a, m, [&](std::uint64_t offset, const void* block, std::size_t size) {
            const auto* p = static_cast<const char*>(block);
            for (std::size_t done = 0; done < size;) {
                const ssize_t n = ::pwrite(out.fd, p + done, size - done, static_cast<off_t>(offset + done));
                if (n <= 0) return apl::kAmErrWrite;
                done += static_cast<std::size_t>(n);
            }
            return progress && !progress(offset + size, m.size) ? apl::kAmErrCancelled : 0;
        });
        if (code == 0 && ::fsync(out.fd) != 0) code = apl::kAmErrWrite;
        if (code == 0 && ::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) != 0) code = apl::kAmErrWrite;
        if (code != 0) ::unlinkat(dir.fd, temp.c_str(), 0);
        return false;
    });
    // The walk ended before the member: damaged, or beyond a limit.
    if (code == apl::kAmErrNoMember && walked.code != 0) code = walked.code;
    return o.Code(code);
}

int RewriteArchive(const std::string& path, Format format, const std::string& passphrase,
                   const std::function<bool(std::size_t, std::string*)>& keep,
                   const std::vector<std::string>& sources, const std::vector<std::string>& names) {
    if (format == Format::Rar || format == Format::Any) return apl::kAmErrReadOnly;
    Writer w(archive_write_new());
    if (!w) return apl::kAmErrWrite;
    const std::string lower = Lower(path);
    switch (format) {
        case Format::Zip: archive_write_set_format_zip(w.get()); break;
        case Format::SevenZip: archive_write_set_format_7zip(w.get()); break;
        default:
            archive_write_set_format_pax_restricted(w.get());
            if (EndsWith(lower, ".tgz") || EndsWith(lower, ".gz")) archive_write_add_filter_gzip(w.get());
            else if (EndsWith(lower, ".tbz") || EndsWith(lower, ".tbz2") || EndsWith(lower, ".bz2"))
                archive_write_add_filter_bzip2(w.get());
            else if (EndsWith(lower, ".txz") || EndsWith(lower, ".xz")) archive_write_add_filter_xz(w.get());
            break;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = folder + ".archive.XXXXXX";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    Fd tempFd(::mkstemp(tempName.data()));
    if (tempFd.fd < 0) return apl::kAmErrWrite;
    temp = tempName.data();
    const auto fail = [&](int code) {
        ::unlink(temp.c_str());
        return code;
    };
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists) {
        ::fchmod(tempFd.fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(tempFd.fd, 0666 & ~mask);
    }
    if (archive_write_open_fd(w.get(), tempFd.fd) != ARCHIVE_OK) return fail(apl::kAmErrWrite);
    std::vector<char> buffer(1 << 16);
    if (exists) {
        Opened o;
        if (const int code = OpenFile(path, passphrase, &o)) return fail(code);
        archive* a = o.reader.get();
        int code = 0;
        const ReadResult read = Walk(a, nullptr, [&](std::size_t i, archive_entry* e, const Member& m) {
            std::string newPath = m.path;
            if (!keep || !keep(i, &newPath)) {
                archive_read_data_skip(a);
                return true;
            }
            archive_entry_set_pathname_utf8(e, newPath.c_str());
            if (archive_write_header(w.get(), e) != ARCHIVE_OK) {
                code = apl::kAmErrWrite;
                return false;
            }
            for (la_ssize_t n; (n = archive_read_data(a, buffer.data(), buffer.size())) != 0;) {
                if (n < 0) {
                    code = m.encrypted ? apl::kAmErrPassword : apl::kAmErrCorrupt;
                    return false;
                }
                if (archive_write_data(w.get(), buffer.data(), static_cast<size_t>(n)) < 0) {
                    code = apl::kAmErrWrite;
                    return false;
                }
            }
            return true;
        });
        if (code == 0) code = read.code;
        if (code != 0) return fail(o.Code(code));
    }
    for (std::size_t i = 0; i < sources.size() && i < names.size(); ++i) {
        if (!IsSafeMemberPath(names[i])) return fail(apl::kAmErrUnsafePath);
        Fd in(::open(sources[i].c_str(), O_RDONLY | O_CLOEXEC));
        struct stat s;
        if (in.fd < 0 || ::fstat(in.fd, &s) != 0 || !S_ISREG(s.st_mode)) return fail(apl::kAmErrWrite);
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname_utf8(e.get(), names[i].c_str());
        archive_entry_set_size(e.get(), s.st_size);
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_mtime(e.get(), s.st_mtime, 0);
        if (archive_write_header(w.get(), e.get()) != ARCHIVE_OK) return fail(apl::kAmErrWrite);
        for (ssize_t n; (n = ::read(in.fd, buffer.data(), buffer.size())) != 0;) {
            if (n < 0 || archive_write_data(w.get(), buffer.data(), static_cast<size_t>(n)) < 0) return fail(apl::kAmErrWrite);
        }
    }
    if (archive_write_close(w.get()) != ARCHIVE_OK || ::fsync(tempFd.fd) != 0) return fail(apl::kAmErrWrite);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(apl::kAmErrWrite);
    return 0;
}

}  // namespace apla
