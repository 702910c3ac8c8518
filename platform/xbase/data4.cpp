#include "platform/xbase/data4.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/xbase/positioned_io.h"
#include "platform/xbase/cdx_file.h"
#include "platform/xbase/datetime4.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/text4.h"

namespace xbase {

namespace {

// Lock bytes on the .dbf (open file description locks, beyond any real data).
constexpr std::uint64_t kOpenByte = 0x7FFFFFF0ULL;   // read: shared open, write: exclusive open
constexpr std::uint64_t kIndexByte = 0x7FFFFFF2ULL;  // writers' mutex; held while index changes are unsaved
constexpr std::uint64_t kTableByte = 0x7FFFFFF4ULL;  // held with the whole-table lock
// Write: a writer is changing index pages in place (briefly). Read: a reader
// that kept meeting such changes waits them out and reads.
constexpr std::uint64_t kPagesByte = 0x7FFFFFF6ULL;
constexpr std::uint64_t kRecBase = 0x40000000ULL;    // record n locks kRecBase + n
constexpr std::uint64_t kRecSpan = 0x3FFFFFF0ULL;    // the whole-table lock covers every record byte

constexpr char kMarker[2] = {'T', 'X'};
constexpr char kPackMark[4] = {'T', 'X', 'P', 'K'};  // header bytes 24..27 while a pack moves records

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void putLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}


bool fileExists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string trimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\0')) --e;
    return std::string(s.substr(b, e - b));
}

char storedLetter(char ours) {
    switch (ours) {
        case '7': return 'T';
        case 'X': return 'M';
        case 'W': return 'C';
        default: return ours;
    }
}

bool binaryKeyType(char t) { return t != 'C' && t != 'L'; }

}  // namespace

// ---------------------------------------------------------------- descriptions

int Field4info::add(const char* name, char type, int len, int dec, int nulls) {
    if (!name) return e4parm;
    items.push_back({name, type, len, dec, nulls});
    return 0;
}

int Tag4info::add(const char* name, const char* expr, const char* filter, int unique, int descending) {
    if (!name || !expr) return e4parm;
    items.push_back({name, expr, filter ? filter : "", unique, descending});
    return 0;
}

// ---------------------------------------------------------------- Data4 basics

Data4::Data4() = default;
Data4::Data4(Code4& code, const char* name) { open(code, name); }
Data4::~Data4() { close(); }

int Data4::err(int code, const std::string& text) const {
    if (!code_) return code;
    return code_->error(code, text + (dbfPath_.empty() ? std::string() : " (" + dbfPath_ + ")"));
}

int Data4::fieldNumber(std::string_view name) const {
    const std::string n = upperAscii(trimBlanks(name));
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == n) return static_cast<int>(i) + 1;
    return 0;
}

int Data4::lockByte(std::uint64_t start, std::uint64_t len, bool write, bool wait) {
    struct flock fl {};
    fl.l_type = static_cast<short>(write ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    for (;;) {
        if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
        if (errno == EINTR) continue;
        return r4locked;
    }
}

void Data4::unlockByte(std::uint64_t start, std::uint64_t len) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    ::fcntl(fd_, F_OFD_SETLK, &fl);
}

// Tries the configured number of times (WAIT4EVER waits).
int Data4::lockRange(std::uint64_t start, std::uint64_t len, bool write) {
    const int attempts = code_->lockAttempts;
    if (attempts == WAIT4EVER) return lockByte(start, len, write, true);
    const int tries = std::max(1, attempts);
    for (int i = 0; i < tries; ++i) {
        if (lockByte(start, len, write, false) == 0) return 0;
        if (i + 1 < tries) std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, code_->lockDelay)));
    }
    return r4locked;
}

// The writers' mutex. Held briefly by every shared write, and for as long as
// a whole-table lock lasts: a holder of the table lock makes the configured
// attempts answer 50, a brief write is waited for.
int Data4::lockIndexForWrite() {
    if (code_->lockAttempts == WAIT4EVER) return lockByte(kIndexByte, 1, true, true);
    const int tries = std::max(1, code_->lockAttempts);
    for (int i = 0;;) {
        if (lockByte(kIndexByte, 1, true, false) == 0) return 0;
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(kTableByte);
        fl.l_len = 1;
        const bool tableHeld = ::fcntl(fd_, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        if (!tableHeld) return lockByte(kIndexByte, 1, true, true);
        if (++i >= tries) return r4locked;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, code_->lockDelay)));
    }
}

// ---------------------------------------------------------------- header

int Data4::readHeader() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return err(e4read, "cannot read the table");
    if (!io::preadAll(fd_, headerBytes_, 32, 0)) return err(e4data, "data file header is damaged");
    const unsigned char v = headerBytes_[0];
    static const unsigned char known[] = {0x30, 0x31, 0x32, 0x03, 0x83, 0xF5, 0x8B, 0x04, 0x43, 0xB3};
    if (std::find(std::begin(known), std::end(known), v) == std::end(known))
        return err(e4data, "not a data file (unknown version byte)");
    recCount_ = static_cast<long>(le32(headerBytes_ + 4));
    headerLen_ = headerBytes_[8] | (headerBytes_[9] << 8);
    recordLen_ = headerBytes_[10] | (headerBytes_[11] << 8);
    if (headerLen_ < 33 || recordLen_ < 1 || static_cast<long long>(headerLen_) > st.st_size)
        return err(e4data, "data file header is damaged");
    std::string desc(static_cast<size_t>(headerLen_ - 32), '\0');
    if (!io::preadAll(fd_, desc.data(), desc.size(), 32)) return err(e4data, "data file header is damaged");
    fields_.clear();
    int offset = 1;
    for (size_t p = 0; p + 32 <= desc.size() && desc[p] != 0x0D; p += 32) {
        const unsigned char* d = reinterpret_cast<const unsigned char*>(desc.data() + p);
        FieldDesc f;
        f.name = upperAscii(std::string(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11)));
        f.stored = static_cast<char>(d[11]);
        f.type = f.stored;
        f.len = d[16];
        f.dec = d[17];
        f.flags = d[18];
        f.autoNext = le32(d + 19);
        f.autoStep = d[23];
        if (d[26] == kMarker[0] && d[27] == kMarker[1]) {
            if (d[24] == '7' || d[24] == 'X' || d[24] == 'W') f.type = static_cast<char>(d[24]);
            f.attribute = d[25];
        }
        if ((f.flags & 0x0C) == 0x0C && f.attribute == 0) f.attribute = r4autoIncrement;
        if (f.type == 'C' || f.type == 'W') { f.len = d[16] | (d[17] << 8); f.dec = 0; }
        if (f.name == "_NULLFLAGS") f.flags |= 0x01;
        if (f.name.empty() || f.len <= 0) return err(e4data, "data file has a damaged field description");
        static const char types[] = "BCIMXW7TDLNFYGQVP@+O0";
        if (!std::strchr(types, f.type)) return err(e4data, std::string("unknown field type '") + f.type + "'");
        f.offset = offset;
        offset += f.len;
        fields_.push_back(f);
    }
    if (fields_.empty() || offset != recordLen_) return err(e4data, "record length does not match the fields");
    const long long expect = headerLen_ + static_cast<long long>(recordLen_) * recCount_;
    if (packMarked()) return 0;  // an interrupted pack: finished by the open
    if (st.st_size < expect) return err(e4data, "record count does not fit the data file length");
    if (st.st_size > expect + 1) {
        // More records than the header counts: a writer elsewhere is between its
        // record and its header write (it holds the writers' byte), or one died there.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(kIndexByte);
        fl.l_len = 1;
        const bool writerAlive = ::fcntl(fd_, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        if (!writerAlive) return err(e4data, "record count does not fit the data file length");
    }
    return 0;
}

int Data4::writeHeader() {
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    gmtime_r(&t, &tm);
    headerBytes_[1] = static_cast<unsigned char>(tm.tm_year % 256);
    headerBytes_[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    headerBytes_[3] = static_cast<unsigned char>(tm.tm_mday);
    putLe32(headerBytes_ + 4, static_cast<std::uint32_t>(recCount_));
    if (!io::pwriteAll(fd_, headerBytes_, 32, 0)) return err(e4write, "cannot write the data file header");
    return 0;
}

int Data4::writeFieldDescriptors() {
    std::string desc(fields_.size() * 32, '\0');
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDesc& f = fields_[i];
        unsigned char* d = reinterpret_cast<unsigned char*>(desc.data() + i * 32);
        std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d[11] = static_cast<unsigned char>(f.stored);
        putLe32(d + 12, static_cast<std::uint32_t>(f.offset));
        if (f.stored == 'C') {
            d[16] = static_cast<unsigned char>(f.len & 0xFF);
            d[17] = static_cast<unsigned char>(f.len >> 8);
        } else {
            d[16] = static_cast<unsigned char>(f.len);
            d[17] = static_cast<unsigned char>(f.dec);
        }
        d[18] = f.flags;
        putLe32(d + 19, f.autoNext);
        d[23] = f.autoStep;
        if (f.type != f.stored || f.attribute) {
            d[24] = f.type != f.stored ? static_cast<unsigned char>(f.type) : 0;
            d[25] = static_cast<unsigned char>(f.attribute);
            d[26] = kMarker[0];
            d[27] = kMarker[1];
        }
    }
    if (!io::pwriteAll(fd_, desc.data(), desc.size(), 32)) return err(e4write, "cannot write the field descriptions");
    return 0;
}

// ---------------------------------------------------------------- create / open / close

int Data4::create(Code4& code, const char* name, const Field4info& info, const Tag4info* tags) {
    close();
    code_ = &code;
    const bool temp = !name || !*name || code.createTemp;
    std::string base;
    if (temp) {
        const char* tmpdir = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/xb4tmpXXXXXX";
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) return err(e4create, "cannot create a temporary table");
        ::close(fd);
        ::unlink(tmpl.c_str());
        base = tmpl;
    } else {
        base = name;
        if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dbf") == 0) base.resize(base.size() - 4);
    }
    // ---- validate the description ----
    if (info.items.empty()) return err(e4info, "a table needs at least one field");
    std::vector<FieldDesc> fields;
    int offset = 1;
    bool hasMemo = false;
    for (const Field4infoItem& it : info.items) {
        FieldDesc f;
        f.name = upperAscii(trimBlanks(it.name));
        if (f.name.empty() || f.name.size() > 10) return err(e4fieldName, "bad field name \"" + it.name + "\"");
        for (const FieldDesc& o : fields)
            if (o.name == f.name) return err(e4fieldName, "field name \"" + f.name + "\" used twice");
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(it.type)));
        f.len = it.len;
        f.dec = it.dec;
        switch (f.type) {
            case 'C': if (f.len < 1 || f.len > 65535) return err(e4info, "bad width of " + f.name); f.dec = 0; break;
            case 'W': if (f.len < 2 || f.len > 65534 || f.len % 2) return err(e4info, "bad width of " + f.name); f.dec = 0; f.flags |= 0x04; break;
            case 'B': case 'T': case '7': f.len = 8; if (f.type != 'B') f.dec = 0; break;
            case 'I': f.len = 4; f.dec = 0; break;
            case 'D': f.len = 8; f.dec = 0; break;
            case 'L': f.len = 1; f.dec = 0; break;
            case 'M': case 'X': f.len = 4; f.dec = 0; hasMemo = true; if (f.type == 'X') f.flags |= 0x04; break;
            case 'N': case 'F': if (f.len < 1 || f.len > 20 || f.dec < 0 || f.dec >= f.len) return err(e4info, "bad width of " + f.name); break;
            default: return err(e4fieldType, std::string("unsupported field type '") + it.type + "'");
        }
        f.stored = storedLetter(f.type);
        if (it.nulls == r4autoIncrement) {
            if (f.type != 'B' && f.type != 'I' && f.type != 'N') return err(e4info, "auto-increment needs a numeric field");
            f.attribute = r4autoIncrement;
            f.flags |= 0x0C;
            f.autoNext = 1;
            f.autoStep = 1;
        } else if (it.nulls == r4autoTimestamp) {
            if (f.type != 'T' && f.type != '7') return err(e4info, "automatic time stamp needs a date-time field");
            f.attribute = r4autoTimestamp;
        }
        f.offset = offset;
        offset += f.len;
        fields.push_back(f);
    }
    if (offset > 65535) return err(e4info, "records longer than 65535 bytes");
    const std::string dbf = base + ".dbf", cdx = base + ".cdx", fpt = base + ".fpt";
    if (!temp && code.safety && (fileExists(dbf) || fileExists(cdx) || fileExists(fpt)))
        return err(e4create, "table files exist already");
    // ---- write the files ----
    // A table someone has open is never replaced under them.
    fd_ = ::open(dbf.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return err(e4create, "cannot create " + dbf);
    if (lockByte(kOpenByte, 1, true, false) != 0) {
        ::close(fd_);
        fd_ = -1;
        return err(e4create, "the table is open elsewhere and cannot be replaced");
    }
    if (::ftruncate(fd_, 0) != 0) {
        ::close(fd_);
        fd_ = -1;
        return err(e4create, "cannot create " + dbf);
    }
    ::unlink(cdx.c_str());
    ::unlink(fpt.c_str());
    fields_ = fields;
    dbfPath_ = dbf;
    std::memset(headerBytes_, 0, sizeof headerBytes_);
    headerBytes_[0] = 0x30;
    headerLen_ = static_cast<int>(32 + 32 * fields.size() + 1 + 263);
    recordLen_ = offset;
    headerBytes_[8] = static_cast<unsigned char>(headerLen_);
    headerBytes_[9] = static_cast<unsigned char>(headerLen_ >> 8);
    headerBytes_[10] = static_cast<unsigned char>(recordLen_);
    headerBytes_[11] = static_cast<unsigned char>(recordLen_ >> 8);
    headerBytes_[28] = static_cast<unsigned char>((hasMemo ? 0x02 : 0) | (tags && !tags->items.empty() ? 0x01 : 0));
    recCount_ = 0;
    std::string tail(1 + 263 + 1, '\0');
    tail[0] = 0x0D;
    tail[tail.size() - 1] = 0x1A;
    int rc = writeHeader();
    if (rc == 0) rc = writeFieldDescriptors();
    if (rc == 0 && !io::pwriteAll(fd_, tail.data(), tail.size(), static_cast<off_t>(32 + 32 * fields.size())))
        rc = err(e4write, "cannot write " + dbf);
    if (rc == 0 && hasMemo) {
        MemoFile m;
        if (m.create(fpt, code.memSizeBlock > 0 ? code.memSizeBlock : 512) != 0) rc = err(e4create, "cannot create " + fpt);
    }
    ::fsync(fd_);
    ::close(fd_);
    fd_ = -1;
    if (rc != 0) {
        ::unlink(dbf.c_str());
        ::unlink(fpt.c_str());
        return rc;
    }
    memoCompress_ = code.memoCompress != 0;
    // Open the new table (exclusive for a temporary one) and build its tags.
    const int savedAccess = code.accessMode, savedAuto = code.autoOpen;
    if (temp) code.accessMode = OPEN4DENY_RW;
    code.autoOpen = 0;
    rc = openFiles(code, base, true);
    code.accessMode = savedAccess;
    code.autoOpen = savedAuto;
    if (rc != 0) return rc;
    temporary_ = temp;
    if (tags && !tags->items.empty()) {
        rc = indexCreate(*tags);
        if (rc != 0) {
            close();
            ::unlink(dbf.c_str());
            ::unlink(fpt.c_str());
            ::unlink(cdx.c_str());
            return rc;
        }
    }
    return 0;
}

int Data4::open(Code4& code, const char* name) {
    close();
    code_ = &code;
    if (!name || !*name) return err(e4parm, "no table name");
    std::string base = name;
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".dbf") == 0) base.resize(base.size() - 4);
    return openFiles(code, base, false);
}

int Data4::openFiles(Code4& code, const std::string& base, bool creating) {
    code_ = &code;
    base_ = base;
    dbfPath_ = base + ".dbf";
    fptPath_ = base + ".fpt";
    cdxPath_ = base + ".cdx";
    auto refuse = [&](int rc, const std::string& why) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        memo_.reset();
        tags_.clear();
        closeIndexFile();
        fields_.clear();
        const std::string text = why + " (" + dbfPath_ + ")";
        if (code.errOpen || rc != r4noOpen) code.error(rc, text);
        else code.errorCode = rc;
        return rc;
    };
    readOnly_ = code.readOnly != 0;
    fd_ = ::open(dbfPath_.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0) return refuse(r4noOpen, std::string("cannot open the data file: ") + std::strerror(errno));
    exclusive_ = code.accessMode != OPEN4DENY_NONE;
    if (lockByte(kOpenByte, 1, exclusive_, false) != 0)
        return refuse(r4noOpen, exclusive_ ? "the table is open elsewhere" : "the table is open exclusively elsewhere");
    if (int rc = readHeader(); rc != 0) {
        const std::string text = code.errorText();
        return refuse(rc, text);
    }
    if (int rc = finishInterruptedPack(); rc != 0) {
        const std::string text = code.errorText();
        return refuse(rc, text);
    }
    bool hasMemo = false;
    for (const FieldDesc& f : fields_) hasMemo = hasMemo || f.isMemo();
    if (hasMemo) {
        memo_ = std::make_unique<MemoFile>();
        if (memo_->open(fptPath_, readOnly_) != 0) return refuse(r4noOpen, "cannot open the memo file");
        memoBlockSize_ = memo_->blockSize();
    }
    rec_.assign(static_cast<size_t>(recordLen_), ' ');
    diskRec_ = rec_;
    unmapFile();
    memoSlots_.assign(fields_.size(), {});
    alias_ = std::filesystem::path(base).filename().string();
    open_ = true;
    tags_.clear();
    selected_ = nullptr;
    hasIndex_ = false;
    indexDirty_ = indexDirtyOnDisk_ = false;
    if (!creating && code.autoOpen && ((headerBytes_[28] & 0x01) || fileExists(cdxPath_))) {
        if (!fileExists(cdxPath_)) { open_ = false; return refuse(r4noOpen, "the production index is missing"); }
        CdxInfo info;
        if (!cdxReadInfo(cdxPath_, info)) { open_ = false; return refuse(r4noOpen, "cannot read the production index"); }
        if (info.ours && (info.dirty || static_cast<long>(info.recCount) != recCount_)) {
            // Marked unfinished, or written for another record count. When no
            // writer is at work (we get the writers' byte) that is final: a
            // writer died, or something else changed the table behind the index.
            // A writer at work holds the byte and finishes (or repairs) it.
            if (lockByte(kIndexByte, 1, true, false) == 0) {
                CdxInfo now;
                unsigned char h[8];
                const bool read = cdxReadInfo(cdxPath_, now) && io::preadAll(fd_, h, 8, 0);
                unlockByte(kIndexByte, 1);
                const long count = read ? static_cast<long>(le32(h + 4)) : -1;
                if (!read || now.dirty) { open_ = false; return refuse(r4noOpen, "the production index was left unfinished and needs a rebuild"); }
                if (static_cast<long>(now.recCount) != count) { open_ = false; return refuse(r4noOpen, "the production index does not match the data file"); }
                recCount_ = count;
            }
        }
        if (loadIndex() != 0) {
            open_ = false;
            return refuse(r4noOpen, "the production index is damaged: " + code.errorText());
        }
    }
    code.attach(this);
    if (!creating) {
        eof_ = bof_ = false;
        if (recCount_ > 0) readRecord(1); else eofPosition();
    } else {
        eofPosition();
    }
    return 0;
}

int Data4::close() {
    if (!open_) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        closeIndexFile();
        if (code_) code_->detach(this);
        return 0;
    }
    int rc = 0;
    if (!readOnly_) {
        rc = flushRecord();
        const int f = flush();
        if (rc == 0) rc = f;
    }
    unlock();
    unlockByte(kOpenByte, 1);
    unmapFile();
    memo_.reset();
    ::close(fd_);
    fd_ = -1;
    open_ = false;
    if (temporary_) {
        ::unlink(dbfPath_.c_str());
        ::unlink(fptPath_.c_str());
        ::unlink(cdxPath_.c_str());
        temporary_ = false;
    }
    tags_.clear();
    closeIndexFile();
    selected_ = nullptr;
    fields_.clear();
    if (code_) code_->detach(this);
    return rc;
}

// ---------------------------------------------------------------- records

int Data4::readRecord(long rec) {
    if (rec < 1 || rec > recCount_) return eofPosition();
    const off_t off = headerLen_ + static_cast<off_t>(rec - 1) * recordLen_;
    if (exclusive_ || tableLocked_) {
        // Nobody else changes the file's length now: read through a mapping,
        // which saves a system call per record (writes go through the same
        // page cache, so the mapping always shows them).
        const size_t need = static_cast<size_t>(off) + static_cast<size_t>(recordLen_);
        if (need > mapLen_) {
            unmapFile();
            struct stat st;
            if (::fstat(fd_, &st) == 0 && static_cast<size_t>(st.st_size) >= need) {
                void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd_, 0);
                if (p != MAP_FAILED) {
                    map_ = static_cast<const char*>(p);
                    mapLen_ = static_cast<size_t>(st.st_size);
                }
            }
        }
        if (need <= mapLen_) std::memcpy(rec_.data(), map_ + off, static_cast<size_t>(recordLen_));
        else if (!io::preadAll(fd_, rec_.data(), rec_.size(), off)) return eofPosition();
    } else if (!io::preadAll(fd_, rec_.data(), rec_.size(), off)) {
        // Another writer may have grown the count ahead of the data; show eof.
        return eofPosition();
    }
    diskRec_ = rec_;
    recNo_ = rec;
    eof_ = bof_ = false;
    changed_ = false;
    appending_ = false;
    lockRefused_ = false;
    resetMemoSlots();
    return 0;
}

void Data4::unmapFile() {
    if (map_) ::munmap(const_cast<char*>(map_), mapLen_);
    map_ = nullptr;
    mapLen_ = 0;
}

void Data4::resetMemoSlots() {
    for (MemoSlot& s : memoSlots_) {
        s.loaded = false;
        s.changed = false;
        s.bytes.clear();
    }
}

int Data4::eofPosition() {
    recNo_ = recCount_ + 1;
    eof_ = true;
    bof_ = false;
    changed_ = false;
    appending_ = false;
    lockRefused_ = false;
    rec_.assign(static_cast<size_t>(recordLen_), ' ');
    for (const FieldDesc& f : fields_)
        if (std::strchr("BIT7MXY", f.type)) std::memset(rec_.data() + f.offset, 0, static_cast<size_t>(f.len));
    diskRec_ = rec_;
    resetMemoSlots();
    return r4eof;
}

int Data4::bofPosition() {
    if (recCount_ == 0) { eofPosition(); bof_ = true; return r4bof; }
    bof_ = true;
    return r4bof;
}

long Data4::recCount() {
    if (!open_) return -1;
    if (!exclusive_ && !tableLocked_) {
        unsigned char h[8];
        if (io::preadAll(fd_, h, 8, 0)) {
            const long n = static_cast<long>(le32(h + 4));
            struct stat st;
            if (::fstat(fd_, &st) == 0 && headerLen_ + static_cast<long long>(recordLen_) * n <= st.st_size) recCount_ = n;
        }
    }
    return recCount_;
}

int Data4::deleted() const { return open_ && !rec_.empty() && rec_[0] == '*' ? 1 : 0; }

int Data4::deleteRec() {
    if (!open_ || (eof_ && !appending_) || rec_[0] == '*') return 0;
    if (int rc = fieldCheckWrite(); rc != 0) return rc;
    rec_[0] = '*';
    changed_ = true;
    return 0;
}

int Data4::recall() {
    if (!open_ || (eof_ && !appending_) || rec_[0] != '*') return 0;
    if (int rc = fieldCheckWrite(); rc != 0) return rc;
    rec_[0] = ' ';
    changed_ = true;
    return 0;
}

int Data4::fieldCheckWrite() {
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (code_->lockEnforce && !exclusive_ && !tableLocked_ && !appending_ && !lockedRecs_.count(recNo_)) {
        lockRefused_ = true;
        return err(e4lock, "the record must be locked before it is changed");
    }
    return 0;
}

int Data4::blank() {
    if (!open_) return e4struct;
    const char del = rec_.empty() ? ' ' : rec_[0];
    for (size_t i = 0; i < fields_.size(); ++i) {
        const FieldDesc& f = fields_[i];
        char* p = rec_.data() + f.offset;
        if (f.type == 'W') {
            for (int k = 0; k + 1 < f.len; k += 2) { p[k] = ' '; p[k + 1] = 0; }
        } else if (std::strchr("BIT7Y", f.type)) {
            std::memset(p, 0, static_cast<size_t>(f.len));
        } else if (f.isMemo()) {
            memoSlots_[i].loaded = true;
            memoSlots_[i].changed = true;
            memoSlots_[i].bytes.clear();
        } else {
            std::memset(p, ' ', static_cast<size_t>(f.len));
        }
    }
    rec_[0] = del;
    changed_ = true;
    return 0;
}

int Data4::appendStart(int useMemoEntries) {
    if (!open_) return err(e4struct, "the table is not open");
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (eof_) eofPosition();
    // The buffer keeps the current record's values (blank() clears them).
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!fields_[i].isMemo()) continue;
        if (useMemoEntries) {
            memoValue(static_cast<int>(i));
            memoSlots_[i].changed = true;
        } else {
            memoSlots_[i].loaded = true;
            memoSlots_[i].changed = true;
            memoSlots_[i].bytes.clear();
        }
    }
    rec_[0] = ' ';
    appending_ = true;
    changed_ = true;
    return 0;
}

int Data4::append() {
    if (!open_) return err(e4struct, "the table is not open");
    if (!appending_) {
        if (int rc = appendStart(1); rc != 0) return rc;
    }
    return writeRecordNow(true);
}

int Data4::appendBlank() {
    if (int rc = appendStart(0); rc != 0) return rc;
    blank();
    return append();
}

int Data4::write(long rec) {
    if (!open_) return err(e4struct, "the table is not open");
    if (rec > 0 && rec != recNo_) return err(e4parm, "only the current record can be written");
    if (appending_) return writeRecordNow(true);
    if (lockRefused_ && !eof_) return err(e4lock, "a change of record " + std::to_string(recNo_) + " was refused: it was not locked");
    if (!changed_ || eof_) return 0;
    return writeRecordNow(false);
}

int Data4::flushRecord() {
    if (!open_ || !changed_) return 0;
    if (appending_) return 0;  // an append is finished only by append()
    if (eof_) { changed_ = false; return 0; }
    return writeRecordNow(false);
}

const std::string& Data4::memoValue(int field) const {
    MemoSlot& s = memoSlots_[static_cast<size_t>(field)];
    if (!s.loaded) {
        s.loaded = true;
        s.bytes.clear();
        const FieldDesc& f = fields_[static_cast<size_t>(field)];
        std::uint32_t block = 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(rec_.data() + f.offset);
        if (f.len == 4) block = le32(p);
        else block = static_cast<std::uint32_t>(std::strtoul(std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(f.len)).c_str(), nullptr, 10));
        if (memo_ && block != 0 && memo_->read(block, s.bytes) != 0) {
            s.bytes.clear();
            if (code_) code_->error(e4memo, "memo block " + std::to_string(block) + " is damaged (" + fptPath_ + ")");
        }
    }
    return s.bytes;
}

int Data4::memoSet(int field, std::string bytes) {
    if (int rc = fieldCheckWrite(); rc != 0) return rc;
    MemoSlot& s = memoSlots_[static_cast<size_t>(field)];
    s.loaded = true;
    s.changed = true;
    s.bytes = std::move(bytes);
    changed_ = true;
    return 0;
}

// The key is always computed (a record outside a filter still has a place
// in the tag's order to move from); the answer says whether the tag holds it.
bool Data4::keysFor(TagData& t, std::string& key) {
    key = t.expr.key();
    return !t.filter.isValid() || t.filter.isTrue();
}

int Data4::writeRecordNow(bool appending) {
    if (readOnly_) return err(e4write, "the table is open read-only");
    const bool shared = !exclusive_ && !tableLocked_;
    long tempLock = 0;
    if (shared && !appending && !lockedRecs_.count(recNo_)) {
        if (code_->lockEnforce) return err(e4lock, "the record must be locked before it is written");
        if (lockRange(kRecBase + static_cast<std::uint64_t>(recNo_), 1, true) != 0) return r4locked;
        tempLock = recNo_;
    }
    auto releaseTemp = [&]() {
        if (tempLock) unlockByte(kRecBase + static_cast<std::uint64_t>(tempLock), 1);
    };
    if (shared) {
        if (lockIndexForWrite() != 0) { releaseTemp(); return r4locked; }
        if (int rc = refreshShared(true); rc != 0) { unlockByte(kIndexByte, 1); releaseTemp(); return rc; }
    }
    auto done = [&](int rc) {
        if (shared) unlockByte(kIndexByte, 1);
        releaseTemp();
        return rc;
    };
    const long rec = appending ? recCount_ + 1 : recNo_;
    // Values the engine keeps: auto-increment on append, time stamp on every write.
    std::vector<std::pair<int, std::uint32_t>> autoUpdates;
    if (appending && !autoIncDisabled_) {
        for (size_t i = 0; i < fields_.size(); ++i) {
            FieldDesc& f = fields_[i];
            if (f.attribute != r4autoIncrement) continue;
            if (shared) {
                unsigned char d[5];
                if (io::preadAll(fd_, d, 5, static_cast<off_t>(32 + 32 * i + 19))) { f.autoNext = le32(d); f.autoStep = d[4]; }
            }
            const double v = f.autoNext;
            char* p = rec_.data() + f.offset;
            if (f.type == 'B') std::memcpy(p, &v, 8);
            else if (f.type == 'I') { const std::int32_t iv = static_cast<std::int32_t>(f.autoNext); std::memcpy(p, &iv, 4); }
            else { char b[32]; std::snprintf(b, sizeof b, "%*u", f.len, f.autoNext); std::memcpy(p, b, static_cast<size_t>(f.len)); }
            autoUpdates.push_back({static_cast<int>(i), f.autoNext + std::max<std::uint32_t>(1, f.autoStep)});
        }
    }
    if (!autoStampDisabled_) {
        for (const FieldDesc& f : fields_) {
            if (f.attribute != r4autoTimestamp) continue;
            std::int32_t jd, ms;
            nowJulian(jd, ms);
            std::int32_t ojd, oms;
            std::memcpy(&ojd, diskRec_.data() + f.offset, 4);
            std::memcpy(&oms, diskRec_.data() + f.offset + 4, 4);
            // Must change on every write, even twice within one millisecond.
            if (!appending && (static_cast<long long>(jd) * 86400000LL + ms) <= (static_cast<long long>(ojd) * 86400000LL + oms)) {
                long long t = static_cast<long long>(ojd) * 86400000LL + oms + 1;
                jd = static_cast<std::int32_t>(t / 86400000LL);
                ms = static_cast<std::int32_t>(t % 86400000LL);
            }
            std::memcpy(rec_.data() + f.offset, &jd, 4);
            std::memcpy(rec_.data() + f.offset + 4, &ms, 4);
        }
    }
    // New and old keys; a unique tag refuses before anything is written.
    struct KeyChange { bool had = false, has = false, skip = false; std::string oldKey, newKey; };
    std::vector<KeyChange> changes(tags_.size());
    for (size_t t = 0; t < tags_.size(); ++t) changes[t].has = keysFor(*tags_[t], changes[t].newKey);
    if (!appending) {
        rec_.swap(diskRec_);
        for (size_t t = 0; t < tags_.size(); ++t) changes[t].had = keysFor(*tags_[t], changes[t].oldKey);
        rec_.swap(diskRec_);
    }
    for (size_t t = 0; t < tags_.size(); ++t) {
        TagData& tg = *tags_[t];
        KeyChange& c = changes[t];
        if (!tg.unique || !c.has || (c.had && c.oldKey == c.newKey)) continue;
        IndexEntry first;
        int found = 1;
        if (onPages(tg)) {
            found = pageFind(tg, false, {c.newKey, 0}, first);
            if (found < 0) return done(found);
        } else {
            if (int rc = tagReady(tg); rc != 0) return done(rc);
            auto it = tg.entries.lower_bound({c.newKey, 0});
            if (it != tg.entries.end()) { first = *it; found = 0; }
        }
        const bool dup = found == 0 && first.key == c.newKey && !(first.rec == static_cast<std::uint32_t>(rec) && !appending);
        if (!dup) continue;
        if (tg.unique == r4uniqueContinue) { c.skip = true; continue; }
        // Refused: nothing is written; the buffer goes back to what is on disk.
        if (appending) {
            appending_ = false;
            changed_ = false;
            if (recNo_ >= 1 && recNo_ <= recCount_) readRecord(recNo_); else eofPosition();
        } else {
            rec_ = diskRec_;
            changed_ = false;
            resetMemoSlots();
        }
        return done(r4unique);
    }
    if (hasIndex_) {
        if (int rc = markIndexDirty(); rc != 0) return done(rc);
    }
    // 1. memos, 2. record, 3. header, 4. indexes.
    for (size_t i = 0; i < fields_.size(); ++i) {
        MemoSlot& s = memoSlots_[i];
        if (!s.changed) continue;
        const FieldDesc& f = fields_[i];
        std::uint32_t block = 0;
        if (!s.bytes.empty()) {
            if (!memo_) return done(err(e4memo, "the table has no memo file"));
            if (int rc = memo_->write(s.bytes, f.type == 'X' ? 0u : 1u, block); rc != 0)
                return done(err(rc, "cannot write the memo file"));
        }
        unsigned char* p = reinterpret_cast<unsigned char*>(rec_.data() + f.offset);
        if (f.len == 4) putLe32(p, block);
        else {
            char b[32];
            if (block) std::snprintf(b, sizeof b, "%*u", f.len, block); else std::memset(b, ' ', sizeof b);
            std::memcpy(p, b, static_cast<size_t>(f.len));
        }
    }
    // The next auto-increment value goes out before the record: a crash in
    // between leaves a gap in the ids, never an id given twice.
    for (auto& [i, next] : autoUpdates) {
        fields_[static_cast<size_t>(i)].autoNext = next;
        unsigned char b[4];
        putLe32(b, next);
        if (!io::pwriteAll(fd_, b, 4, static_cast<off_t>(32 + 32 * i + 19))) return done(err(e4write, "cannot write the field descriptions"));
    }
    const off_t off = headerLen_ + static_cast<off_t>(rec - 1) * recordLen_;
    if (!io::pwriteAll(fd_, rec_.data(), rec_.size(), off)) return done(err(e4write, "cannot write the record"));
    if (appending) {
        const char eofMark = 0x1A;
        io::pwriteAll(fd_, &eofMark, 1, off + recordLen_);
        recCount_ = rec;
        if (int rc = writeHeader(); rc != 0) return done(rc);
    }
    std::vector<CdxChange> journal;
    for (size_t t = 0; t < tags_.size(); ++t) {
        TagData& tg = *tags_[t];
        KeyChange& c = changes[t];
        const std::uint32_t r32 = static_cast<std::uint32_t>(rec);
        // A tag not read yet keeps the change beside its pages.
        if (c.had && (!c.has || c.oldKey != c.newKey) && tg.applyChange(false, {c.oldKey, r32})) {
            journal.push_back({false, tg.name, c.oldKey, r32});
            if (!shared && unsavedComplete_) {
                tg.unsaved.push_back({false, {c.oldKey, r32}});
                ++unsavedCount_;
            }
        }
        if (c.has && !c.skip && (!c.had || c.oldKey != c.newKey) && tg.applyChange(true, {c.newKey, r32})) {
            journal.push_back({true, tg.name, c.newKey, r32});
            if (!shared && unsavedComplete_) {
                tg.unsaved.push_back({true, {c.newKey, r32}});
                ++unsavedCount_;
            }
        }
        if (c.had != c.has || c.oldKey != c.newKey) indexDirty_ = true;
    }
    if (unsavedCount_ > unsavedLimit()) {
        // A bulk change: the flush rewrites the file, so stop keeping copies.
        for (auto& t : tags_) std::vector<std::pair<bool, IndexEntry>>().swap(t->unsaved);
        unsavedCount_ = 0;
        unsavedComplete_ = false;
    }
    diskRec_ = rec_;
    recNo_ = rec;
    eof_ = bof_ = false;
    changed_ = false;
    appending_ = false;
    lockRefused_ = false;
    for (MemoSlot& s : memoSlots_) s.changed = false;
    if (selected_) {
        const size_t t = static_cast<size_t>(std::find_if(tags_.begin(), tags_.end(), [&](auto& p) { return p.get() == selected_; }) - tags_.begin());
        if (t < changes.size()) pos_ = {changes[t].newKey, static_cast<std::uint32_t>(rec)};
    }
    int rc = 0;
    if (shared && hasIndex_) rc = appendJournal(journal);  // the pages and the journal still give the tags
    return done(rc);
}

// ---------------------------------------------------------------- shared state

int Data4::refreshShared(bool holdingWriters) {
    return refreshSharedState(holdingWriters);
}

int Data4::refreshSharedState(bool holdingWriters) {
    if (exclusive_ || !open_) return 0;
    unsigned char h[32];
    if (io::preadAll(fd_, h, 32, 0)) {
        std::memcpy(headerBytes_, h, 32);
        recCount_ = static_cast<long>(le32(h + 4));
    }
    if (hasIndex_ && !indexDirty_) {
        CdxInfo info;
        if (!cdxReadInfo(cdxPath_, info)) return 0;
        if (holdingWriters && info.dirty && !indexDirtyOnDisk_) {
            // We hold the writers' byte and the index is still marked: the
            // writer before us died in the middle. Rebuild it from the records.
            std::vector<TagData*> all;
            for (auto& t : tags_) all.push_back(t.get());
            indexDirtyOnDisk_ = true;
            if (int rc = buildTags(all); rc != 0) return rc;
            return saveIndex(true);
        }
        if (info.generation != cdxGen_ || info.journalEnd < cdxJournalEnd_) return loadIndex();
        if (info.journalEnd > cdxJournalEnd_) {
            // Another writer's key changes since we looked: apply just those.
            std::string bytes;
            std::vector<CdxChange> changes;
            if (!cdxReadRange(cdxPath_, cdxJournalEnd_, info.journalEnd, bytes) || !cdxJournalDecode(bytes, changes) ||
                applyChanges(changes) != 0)
                return loadIndex();
            cdxJournalEnd_ = info.journalEnd;
        }
    }
    return 0;
}

int Data4::applyChanges(const std::vector<CdxChange>& changes) {
    for (const CdxChange& c : changes) {
        TagData* t = nullptr;
        for (auto& p : tags_)
            if (p->name == c.tag) t = p.get();
        if (!t || static_cast<int>(c.key.size()) != t->keyLen) return err(e4index, "index change journal names an unknown tag");
        t->applyChange(c.insert, {c.key, c.rec});
    }
    return 0;
}

// A shared writer's key changes go to the journal; past a size the whole file
// is rewritten with the journal folded in.
int Data4::appendJournal(const std::vector<CdxChange>& changes) {
    const std::uint64_t journalBytes = cdxJournalEnd_ - cdxJournalStart_;
    if (journalBytes > 262144 + cdxJournalStart_ / 4) return saveIndex(true);
    const std::string bytes = cdxJournalEncode(changes);
    if (cdxJournalAppend(cdxPath_, cdxJournalEnd_, bytes, static_cast<std::uint32_t>(recCount_)) != 0)
        return err(e4write, "cannot write the index file");
    cdxJournalEnd_ += bytes.size();
    indexDirty_ = false;
    indexDirtyOnDisk_ = false;
    return 0;
}

int Data4::markIndexDirty() {
    if (!hasIndex_ || indexDirtyOnDisk_) return 0;
    if (cdxSetDirty(cdxPath_, true) != 0) return err(e4write, "cannot write the index file");
    indexDirtyOnDisk_ = true;
    return 0;
}

int Data4::buildTagInfo(const Tag4infoItem& item, std::unique_ptr<TagData>& out) {
    auto t = std::make_unique<TagData>();
    t->name = upperAscii(trimBlanks(item.name));
    if (t->name.empty() || t->name.size() > 10) return err(e4tagName, "bad tag name \"" + item.name + "\"");
    t->exprText = item.expression;
    t->filterText = trimBlanks(item.filter);
    if (t->expr.parse(*this, t->exprText.c_str()) != 0) return code_->errorCode;
    if (!t->filterText.empty()) {
        if (t->filter.parse(*this, t->filterText.c_str()) != 0) return code_->errorCode;
        if (t->filter.type() != 'L') return err(e4expr, "tag filter \"" + t->filterText + "\" is not logical");
    }
    t->keyType = t->expr.type() == 'D' ? 'D' : t->expr.type();
    t->keyLen = t->keyType == 'C' ? t->expr.len() : t->keyType == 'L' ? 1 : 8;
    if (t->keyLen < 1 || t->keyLen > 240)
        return err(e4index, "key of tag " + t->name + " is " + std::to_string(t->keyLen) + " bytes (1 to 240 allowed)");
    t->unique = item.unique == r4uniqueContinue ? r4uniqueContinue : item.unique ? r4unique : 0;
    t->descending = item.descending != 0;
    out = std::move(t);
    return 0;
}

// Reads the index file's directory and tag headers only; each tag's pages are
// read when the tag is first used, so opening costs the same at any size.
int Data4::loadIndex() {
    const int fd = ::open(cdxPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err(e4open, "cannot open the index file");
    std::vector<CdxTagImage> images;
    CdxInfo info;
    std::string why, journal;
    std::uint64_t pagesEnd = 0, journalStart = 0, journalEnd = 0;
    // The directory, the tag headers and the journal, read while no writer
    // changes pages in place (the page-write sequence even and unchanged).
    auto readAll = [&]() {
        why.clear();
        journal.clear();
        if (cdxReadDirectory(fd, images, info, pagesEnd, why) != 0) return e4index;
        journalStart = info.journalStart ? info.journalStart : pagesEnd;
        journalEnd = info.journalStart ? info.journalEnd : pagesEnd;
        if (journalEnd > journalStart) {
            journal.resize(static_cast<size_t>(journalEnd - journalStart));
            if (!io::preadAll(fd, journal.data(), journal.size(), static_cast<off_t>(journalStart))) {
                why = "index change journal is damaged";
                return e4index;
            }
        }
        return 0;
    };
    int read = 1;
    bool seqKnown = false;
    std::uint64_t seq = 0;
    for (int attempt = 0; attempt < 8 && read == 1; ++attempt) {
        CdxInfo before, after;
        std::uint64_t end = 0;
        if (!cdxReadState(fd, before, end) || (before.pageSeq & 1)) {
            std::this_thread::yield();
            continue;
        }
        const int rc = readAll();
        if (cdxReadState(fd, after, end) && after.pageSeq == before.pageSeq) {
            read = rc;
            seqKnown = true;
            seq = before.pageSeq;
        } else {
            cdxNoteReadRetry();
        }
    }
    if (read == 1) {
        // Wait for the writer of pages; a sequence still odd after that is a
        // writer that stopped halfway (the directory itself is never changed
        // in place, and the pages are checked again when read).
        cdxNoteReadWait();
        const bool locked = fd_ >= 0 && lockByte(kPagesByte, 1, false, true) == 0;
        read = readAll();
        CdxInfo now;
        std::uint64_t end = 0;
        if (cdxReadState(fd, now, end) && !(now.pageSeq & 1)) {
            seqKnown = true;
            seq = now.pageSeq;
        }
        if (locked) unlockByte(kPagesByte, 1);
    }
    if (read != 0) {
        ::close(fd);
        return err(e4index, "index file is damaged: " + why);
    }
    std::vector<std::unique_ptr<TagData>> tags;
    for (CdxTagImage& im : images) {
        std::unique_ptr<TagData> t;
        Tag4infoItem item{im.name, im.expr, im.filter, im.unique, im.descending ? 1 : 0};
        if (int rc = buildTagInfo(item, t); rc != 0) { ::close(fd); return rc; }
        if (t->keyLen != im.keyLen) {
            ::close(fd);
            return err(e4index, "key length of tag " + t->name + " does not match its expression");
        }
        t->loaded = false;
        t->headerAt = im.headerAt;
        tags.push_back(std::move(t));
    }
    if (!journal.empty()) {
        std::vector<CdxChange> changes;
        if (!cdxJournalDecode(journal, changes)) {
            ::close(fd);
            return err(e4index, "index change journal is damaged");
        }
        for (const CdxChange& c : changes) {
            TagData* known = nullptr;
            for (auto& t : tags)
                if (t->name == c.tag && static_cast<int>(c.key.size()) == t->keyLen) known = t.get();
            if (!known) { ::close(fd); return err(e4index, "index change journal names an unknown tag"); }
            known->applyChange(c.insert, {c.key, c.rec});
        }
    }
    // A tag that is still the same keeps its object, so that what callers
    // hold of it (a Tag4, a relation, the selection) stays good across reloads.
    for (auto& t : tags) {
        for (auto& old : tags_) {
            if (old && old->name == t->name && old->exprText == t->exprText && old->filterText == t->filterText &&
                old->unique == t->unique && old->descending == t->descending && old->keyLen == t->keyLen) {
                *old = std::move(*t);
                t = std::move(old);
                break;
            }
        }
    }
    std::string sel = selected_ ? selected_->name : std::string();
    closeIndexFile();
    cdxFd_ = fd;
    cdxPagesEnd_ = pagesEnd;
    openPages();
    pageSeq_ = seq;
    pageSeqKnown_ = seqKnown;
    tags_ = std::move(tags);
    cdxJournalStart_ = journalStart;
    cdxJournalEnd_ = journalEnd;
    selected_ = nullptr;
    for (auto& t : tags_)
        if (t->name == sel) selected_ = t.get();
    hasIndex_ = true;
    indexDirty_ = false;
    // Another writer's mark (a shared table) is not ours: a writer that finds
    // it while holding the writers' byte repairs the file.
    indexDirtyOnDisk_ = exclusive_ && info.dirty;
    unsavedComplete_ = !info.dirty && journalStart == pagesEnd;
    unsavedCount_ = 0;
    cdxGen_ = info.generation;
    return 0;
}

void Data4::closeIndexFile() {
    pageSeqKnown_ = false;
    if (cdxPages_) cdxPages_->reset(-1, 0);
    if (cdxFd_ >= 0) ::close(cdxFd_);
    cdxFd_ = -1;
}

void Data4::openPages() {
    pageSeqKnown_ = false;
    pageCacheStale_ = false;
    if (!cdxPages_) cdxPages_ = std::make_unique<CdxPages>();
    cdxPages_->reset(cdxFd_, cdxPagesEnd_);
}

// The pages come from the file the directory was read from (held open: a
// rewrite by another process replaces the file, never changes it), then the
// changes other writers made since.
int Data4::loadTag(TagData& t) {
    if (t.loaded) return 0;
    if (cdxFd_ < 0) return err(e4index, "the index file is not open");
    std::vector<IndexEntry> v;
    std::string why;
    const int read = readPagesConsistently([&](std::string& w) { return cdxReadTag(cdxFd_, cdxPagesEnd_, t.headerAt, v, w); }, why);
    if (read == kRebuiltInMemory) return 0;  // every tag is now read
    if (read != 0) return err(e4index, "index file is damaged: tag " + t.name + ": " + why);
    for (const IndexEntry& e : v) {
        if (e.rec < 1 || static_cast<long>(e.rec) > recCount_ + 1000000L)
            return err(e4index, "tag " + t.name + " points outside the table");
        if (static_cast<int>(e.key.size()) != t.keyLen) return err(e4index, "tag " + t.name + " has a key of the wrong length");
    }
    t.entries.clear();
    for (IndexEntry& e : v) t.entries.insert(t.entries.end(), std::move(e));
    for (const IndexEntry& e : t.removed) t.entries.erase(e);
    for (const IndexEntry& e : t.added) t.entries.insert(e);
    t.added.clear();
    t.removed.clear();
    t.loaded = true;
    return 0;
}

int Data4::loadAllTags() {
    for (auto& t : tags_)
        if (int rc = loadTag(*t); rc != 0) return rc;
    return 0;
}

int Data4::tagReady(const TagData& t) const {
    return t.loaded ? 0 : const_cast<Data4*>(this)->loadTag(const_cast<TagData&>(t));
}

int Data4::saveIndex(bool force) {
    if (!hasIndex_ || (!indexDirty_ && !indexDirtyOnDisk_ && !force)) return 0;
    if (readOnly_) return 0;
    if (!force && savePages() == 0) return 0;
    if (int rc = loadAllTags(); rc != 0) return rc;
    std::vector<CdxTagImage> images(tags_.size());
    std::vector<const CdxTagImage*> ptrs;
    std::vector<bool> binary;
    for (size_t i = 0; i < tags_.size(); ++i) {
        const TagData& t = *tags_[i];
        CdxTagImage& im = images[i];
        im.name = t.name;
        im.expr = t.exprText;
        im.filter = t.filterText;
        im.unique = t.unique;
        im.descending = t.descending;
        im.keyLen = t.keyLen;
        im.entries.assign(t.entries.begin(), t.entries.end());
        ptrs.push_back(&im);
        binary.push_back(binaryKeyType(t.keyType));
    }
    CdxInfo onDisk;
    const std::uint64_t gen = std::max(cdxGen_, cdxReadInfo(cdxPath_, onDisk) ? onDisk.generation : 0) + 1;
    const std::string image = cdxBuild(ptrs, binary, static_cast<std::uint32_t>(recCount_), gen);
    if (replaceFileAtomically(cdxPath_, image) != 0) return err(e4write, "cannot write the index file");
    cdxGen_ = gen;
    cdxJournalStart_ = cdxJournalEnd_ = image.size();
    closeIndexFile();
    cdxFd_ = ::open(cdxPath_.c_str(), O_RDONLY | O_CLOEXEC);
    cdxPagesEnd_ = image.size();
    openPages();
    indexDirty_ = false;
    indexDirtyOnDisk_ = false;
    for (auto& t : tags_) t->unsaved.clear();
    unsavedCount_ = 0;
    // Where each tag's header now lies, for later changes in place.
    unsavedComplete_ = false;
    if (cdxFd_ >= 0) {
        std::vector<CdxTagImage> placed;
        CdxInfo info;
        std::string why;
        std::uint64_t pagesEnd = 0;
        if (cdxReadDirectory(cdxFd_, placed, info, pagesEnd, why) == 0 && placed.size() == tags_.size()) {
            size_t found = 0;
            for (auto& t : tags_)
                for (const CdxTagImage& im : placed)
                    if (im.name == t->name && im.keyLen == t->keyLen) { t->headerAt = im.headerAt; ++found; }
            unsavedComplete_ = found == tags_.size() && pagesEnd == cdxPagesEnd_;
        }
    }
    if (!(headerBytes_[28] & 0x01)) {
        headerBytes_[28] |= 0x01;
        io::pwriteAll(fd_, headerBytes_ + 28, 1, 28);
    }
    return 0;
}

// About one change per two pages: a few percent of the keys.
size_t Data4::unsavedLimit() const { return std::max<size_t>(64, static_cast<size_t>(cdxPagesEnd_ / 512) / 2); }

// A few key changes are written into the pages they touch; many (a bulk
// load, more than a few percent of the keys) rewrite the whole file, which
// is then faster and leaves it compact. With the table open exclusively or
// locked whole (readers in other processes then check the page-write
// sequence around what they read, see readPagesConsistently).
int Data4::savePages() {
    if ((!exclusive_ && !tableLocked_) || !unsavedComplete_ || cdxJournalStart_ != cdxPagesEnd_) return 1;
    size_t changes = 0;
    for (auto& t : tags_) changes += t->unsaved.size();
    if (changes > unsavedLimit()) return 1;
    CdxInfo onDisk;
    if (!cdxReadInfo(cdxPath_, onDisk) || onDisk.generation != cdxGen_ || onDisk.journalEnd != cdxJournalEnd_) return 1;
    // Key changes other writers left in the change journal go into the pages
    // first, in their order, then ours.
    std::vector<CdxTagEdit> edits;
    for (auto& t : tags_) edits.push_back({t->headerAt, {}});
    if (cdxJournalEnd_ > cdxJournalStart_) {
        std::string bytes;
        std::vector<CdxChange> journal;
        if (!cdxReadRange(cdxPath_, cdxJournalStart_, cdxJournalEnd_, bytes) || !cdxJournalDecode(bytes, journal)) return 1;
        if (journal.size() + changes > unsavedLimit()) return 1;
        for (const CdxChange& c : journal) {
            size_t i = 0;
            while (i < tags_.size() && tags_[i]->name != c.tag) ++i;
            if (i == tags_.size() || static_cast<int>(c.key.size()) != tags_[i]->keyLen) return 1;
            edits[i].changes.push_back({c.insert, {c.key, c.rec}});
        }
    }
    for (size_t i = 0; i < tags_.size(); ++i)
        edits[i].changes.insert(edits[i].changes.end(), tags_[i]->unsaved.begin(), tags_[i]->unsaved.end());
    if (int rc = markIndexDirty(); rc != 0) return rc;
    const std::uint64_t gen = cdxGen_ + 1;
    std::uint64_t end = 0;
    std::string why;
    // Readers in other processes take pages without a lock; the one they fall
    // back on keeps this write from starting while they hold it.
    if (!exclusive_ && lockByte(kPagesByte, 1, true, true) != 0) return 1;
    const int updated = cdxUpdatePages(cdxPath_, edits, static_cast<std::uint32_t>(recCount_), gen, end, why);
    if (!exclusive_) unlockByte(kPagesByte, 1);
    pageSeqKnown_ = false;
    if (updated != 0) {
        unsavedComplete_ = false;  // the pages may be half changed: only a rewrite now
        return 1;
    }
    cdxGen_ = gen;
    cdxJournalStart_ = cdxJournalEnd_ = cdxPagesEnd_ = end;
    openPages();  // the cached pages are stale
    unsavedCount_ = 0;
    for (auto& t : tags_) {
        t->unsaved.clear();
        if (!t->loaded) {
            t->added.clear();
            t->removed.clear();
        }
    }
    indexDirty_ = false;
    indexDirtyOnDisk_ = false;
    if (!(headerBytes_[28] & 0x01)) {
        headerBytes_[28] |= 0x01;
        io::pwriteAll(fd_, headerBytes_ + 28, 1, 28);
    }
    return 0;
}

// Builds the tags from the records in one pass over the file, then a sort per tag.
int Data4::buildTags(const std::vector<TagData*>& tags) {
    unsavedComplete_ = false;  // the pages no longer match: the next save rewrites the file
    std::vector<std::vector<IndexEntry>> all(tags.size());
    for (auto& a : all) a.reserve(static_cast<size_t>(recCount_));
    const std::string saved = rec_;
    std::string buf(static_cast<size_t>(recordLen_) * 256, '\0');
    for (long r = 1; r <= recCount_; r += 256) {
        const long n = std::min<long>(256, recCount_ - r + 1);
        if (!io::preadAll(fd_, buf.data(), static_cast<size_t>(n * recordLen_), headerLen_ + static_cast<off_t>(r - 1) * recordLen_)) {
            rec_ = saved;
            return err(e4read, "cannot read the records");
        }
        for (long k = 0; k < n; ++k) {
            rec_.assign(buf, static_cast<size_t>(k * recordLen_), static_cast<size_t>(recordLen_));
            for (size_t t = 0; t < tags.size(); ++t) {
                std::string key;
                if (keysFor(*tags[t], key)) all[t].push_back({std::move(key), static_cast<std::uint32_t>(r + k)});
            }
        }
    }
    rec_ = saved;
    for (size_t t = 0; t < tags.size(); ++t) {
        std::vector<IndexEntry>& v = all[t];
        std::sort(v.begin(), v.end());
        if (tags[t]->unique) {
            for (size_t i = 1; i < v.size(); ++i)
                if (v[i].key == v[i - 1].key && tags[t]->unique == r4unique) {
                    code_->error(e4unique, "tag " + tags[t]->name + ": two records share a unique key (" + dbfPath_ + ")");
                    return r4unique;
                }
            v.erase(std::unique(v.begin(), v.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; }), v.end());
        }
        tags[t]->entries.clear();
        tags[t]->unsaved.clear();
        unsavedCount_ = 0;
        tags[t]->added.clear();
        tags[t]->removed.clear();
        tags[t]->loaded = true;
        for (IndexEntry& e : v) tags[t]->entries.insert(tags[t]->entries.end(), std::move(e));
        std::vector<IndexEntry>().swap(v);
    }
    return 0;
}

int Data4::indexCreate(const Tag4info& info) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    std::vector<std::unique_ptr<TagData>> tags;
    for (const Tag4infoItem& item : info.items) {
        std::unique_ptr<TagData> t;
        if (int rc = buildTagInfo(item, t); rc != 0) return rc;
        for (auto& o : tags)
            if (o->name == t->name) return err(e4tagName, "tag name " + t->name + " used twice");
        tags.push_back(std::move(t));
    }
    std::vector<TagData*> build;
    for (auto& t : tags) build.push_back(t.get());
    if (int rc = buildTags(build); rc != 0) return rc;
    tags_ = std::move(tags);
    selected_ = nullptr;
    hasIndex_ = true;
    indexDirty_ = true;
    return saveIndex(true);
}

int Data4::reindex() {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (!hasIndex_) return 0;
    recCount();
    if (int rc = markIndexDirty(); rc != 0) return rc;
    std::vector<TagData*> build;
    for (auto& t : tags_) build.push_back(t.get());
    if (int rc = buildTags(build); rc != 0) return rc;
    indexDirty_ = true;
    return saveIndex(true);
}

// ---------------------------------------------------------------- movement

int Data4::go(long rec) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (appending_) { appending_ = false; changed_ = false; }
    recCount();
    if (rec < 1 || rec > recCount_) return eofPosition();
    int rc = readRecord(rec);
    if (rc == 0 && selected_) {
        std::string key;
        keysFor(*selected_, key);
        pos_ = {key, static_cast<std::uint32_t>(rec)};
    }
    return rc;
}

int Data4::positionOnEntry(const IndexEntry& e) {
    pos_ = e;
    return readRecord(static_cast<long>(e.rec));
}

// A tag not read yet answers seeks, single steps and short ranges from its
// pages (with the changes other writers made since); a long walk, or many
// seeks and steps, read it whole.
constexpr long kPageStepsBeforeRead = 20000;

bool Data4::onPages(const TagData& t) const {
    return !t.loaded && cdxFd_ >= 0 && cdxPages_;
}

// The pages merged with the key changes other writers made since (`added`,
// `removed`). 0 found, 1 none, or a negative error.
int Data4::pageFind(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out) const {
    std::string why;
    const int rc = readPagesConsistently([&](std::string& w) { return pageFindRaw(t, before, target, out, w); }, why);
    if (rc == kRebuiltInMemory) return memoryFind(t, before, target, out);
    if (rc < 0) return err(rc, why);
    return rc;
}

int Data4::memoryFind(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out) const {
    auto it = t.entries.lower_bound(target);
    if (!before) {
        if (it == t.entries.end()) return 1;
        out = *it;
        return 0;
    }
    if (it == t.entries.begin()) return 1;
    out = *std::prev(it);
    return 0;
}

int Data4::pageFindRaw(const TagData& t, bool before, const IndexEntry& target, IndexEntry& out, std::string& why) const {
    IndexEntry at = target, p;
    int rc = 1;
    for (size_t skipped = 0; skipped <= t.removed.size(); ++skipped) {
        rc = before ? cdxPages_->before(t.headerAt, at, p, why) : cdxPages_->atOrAfter(t.headerAt, at, p, why);
        if (rc == e4index) {
            why = "index file is damaged: tag " + t.name + ": " + why;
            return e4index;
        }
        if (rc == 0 && (p.rec < 1 || static_cast<int>(p.key.size()) != t.keyLen)) {
            why = "index file is damaged: tag " + t.name + " holds a bad entry";
            return e4index;
        }
        if (rc != 0 || !t.removed.count(p)) break;
        if (before) at = p;
        else if (p.rec == 0xFFFFFFFFu) { rc = 1; break; }
        else at = {p.key, p.rec + 1};
        rc = 1;
    }
    // the nearest added entry on the same side
    const IndexEntry* a = nullptr;
    auto it = t.added.lower_bound(target);
    if (!before && it != t.added.end()) a = &*it;
    if (before && it != t.added.begin()) a = &*std::prev(it);
    if (rc != 0 && !a) return 1;
    if (rc != 0) out = *a;
    else if (a && (before ? p < *a : *a < p)) out = *a;
    else out = p;
    return 0;
}

int Data4::tagWalk(const TagData& t, const IndexEntry& from, const std::function<bool(const IndexEntry&)>& visit) const {
    IndexEntry at = from;
    if (onPages(t)) {
        // Through the pages for a short range; a long one reads the tag whole
        // and goes on from where the pages left it.
        for (long n = 0; n < kPageStepsBeforeRead; ++n) {
            IndexEntry e;
            const int rc = pageFind(t, false, at, e);
            if (rc < 0) return rc;
            if (rc == 1 || !visit(e)) return 0;
            if (e.rec == 0xFFFFFFFFu) return 0;
            at = {e.key, e.rec + 1};
        }
    }
    if (int rc = tagReady(t); rc != 0) return rc;
    for (auto it = t.entries.lower_bound(at); it != t.entries.end(); ++it)
        if (!visit(*it)) break;
    return 0;
}

// Only readers of a shared table without the table lock can meet pages being
// changed: the writer of pages in place holds the table lock.
bool Data4::pagesNeedCheck() const { return !exclusive_ && !tableLocked_ && cdxFd_ >= 0; }

bool Data4::syncPages() const {
    CdxInfo info;
    std::uint64_t end = 0;
    if (!cdxReadState(cdxFd_, info, end) || (info.pageSeq & 1)) {
        pageCacheStale_ = true;
        return false;
    }
    if (!pageSeqKnown_ || info.pageSeq != pageSeq_ || end != cdxPagesEnd_ || pageCacheStale_) {
        const_cast<Data4*>(this)->cdxPagesEnd_ = end;
        cdxPages_->reset(cdxFd_, end);
    }
    if (pageSeqKnown_ && info.pageSeq != pageSeq_) {
        // Pages changed in place: the writer folded the whole change journal
        // into them, so the journal's changes we keep beside the pages are in
        // them now. (Tags read whole stay as they are until the next refresh
        // reloads the index.)
        for (auto& t : tags_)
            if (!t->loaded) {
                t->added.clear();
                t->removed.clear();
            }
    }
    pageSeq_ = info.pageSeq;
    pageSeqKnown_ = true;
    pageCacheStale_ = false;
    return true;
}

int Data4::readPagesConsistently(const std::function<int(std::string& why)>& read, std::string& why) const {
    if (!pagesNeedCheck()) return read(why);
    constexpr int kTries = 8;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt) cdxNoteReadRetry();
        if (!syncPages()) {  // a writer is at work
            std::this_thread::yield();
            continue;
        }
        const std::uint64_t seq = pageSeq_;
        std::string w;
        const int rc = read(w);
        CdxInfo info;
        std::uint64_t end = 0;
        if (cdxReadState(cdxFd_, info, end) && info.pageSeq == seq) {
            why = std::move(w);
            return rc;
        }
        pageCacheStale_ = true;  // what was read (and cached) may be torn
    }
    // The pages keep changing: wait for the writer under the read lock it
    // cannot write pages through, and read then.
    cdxNoteReadWait();
    Data4& self = const_cast<Data4&>(*this);
    if (self.lockByte(kPagesByte, 1, false, true) != 0) {
        why = "cannot wait for the writer of the index file";
        return e4index;
    }
    if (syncPages()) {
        const int rc = read(why);
        self.unlockByte(kPagesByte, 1);
        return rc;
    }
    self.unlockByte(kPagesByte, 1);
    // Still marked as being written with no writer at work: one stopped
    // halfway. Its pages cannot be trusted; the records can. (The next writer
    // repairs the file.)
    std::vector<TagData*> all;
    for (auto& t : tags_) all.push_back(t.get());
    if (int rc = self.buildTags(all); rc != 0) {
        why = "the index was left half written and cannot be rebuilt: " + code_->errorText();
        return rc < 0 ? rc : e4index;
    }
    return kRebuiltInMemory;
}

// One step (n is 1 or -1) from pos_ through the selected tag's pages, with the
// answers of moveInTag.
int Data4::pageStep(long n) {
    const TagData& t = *selected_;
    const bool asc = !t.descending;
    const bool forward = (n > 0) == asc;  // forward in (key, record) order
    const IndexEntry after{pos_.key, pos_.rec == 0xFFFFFFFFu ? pos_.rec : pos_.rec + 1};
    IndexEntry e;
    if (forward) {
        int rc = pageFind(t, false, after, e);
        if (rc < 0) return rc;
        if (rc == 0) return positionOnEntry(e);
        if (asc) return eofPosition();
        // Before the first in tag order: stay on the first (the highest entry)
        // when that is where we are.
        rc = pageFind(t, true, after, e);
        if (rc < 0) return rc;
        if (rc == 1 || e.key != pos_.key || e.rec != pos_.rec) return eofPosition();
        positionOnEntry(e);
        return bofPosition();
    }
    int rc = pageFind(t, true, pos_, e);
    if (rc < 0) return rc;
    if (rc == 0) return positionOnEntry(e);
    if (!asc) return eofPosition();
    rc = pageFind(t, false, IndexEntry{std::string(), 0}, e);
    if (rc < 0) return rc;
    if (rc == 1) return eofPosition();
    positionOnEntry(e);
    return bofPosition();
}

int Data4::top() {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (!selected_) return recCount_ > 0 ? readRecord(1) : eofPosition();
    if (onPages(*selected_)) {
        IndexEntry at;
        const int rc = selected_->descending ? pageFind(*selected_, true, {std::string(241, '\xFF'), 0xFFFFFFFFu}, at)
                                             : pageFind(*selected_, false, {std::string(), 0}, at);
        if (rc < 0) return rc;
        return rc == 1 ? eofPosition() : positionOnEntry(at);
    }
    if (int rc = tagReady(*selected_); rc != 0) return rc;
    auto& e = selected_->entries;
    if (e.empty()) return eofPosition();
    return positionOnEntry(*(selected_->descending ? std::prev(e.end()) : e.begin()));
}

int Data4::bottom() {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (!selected_) return recCount_ > 0 ? readRecord(recCount_) : eofPosition();
    if (onPages(*selected_)) {
        IndexEntry at;
        const int rc = selected_->descending ? pageFind(*selected_, false, {std::string(), 0}, at)
                                             : pageFind(*selected_, true, {std::string(241, '\xFF'), 0xFFFFFFFFu}, at);
        if (rc < 0) return rc;
        return rc == 1 ? eofPosition() : positionOnEntry(at);
    }
    if (int rc = tagReady(*selected_); rc != 0) return rc;
    auto& e = selected_->entries;
    if (e.empty()) return eofPosition();
    return positionOnEntry(*(selected_->descending ? e.begin() : std::prev(e.end())));
}

int Data4::skip(long n) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (n == 0) return eof_ ? r4eof : 0;
    if (!selected_) {
        if (eof_ && n > 0) return r4eof;
        const long from = eof_ ? recCount_ + 1 : recNo_;
        const long target = from + n;
        if (target > recCount_) return eofPosition();
        if (target < 1) {
            if (recCount_ < 1) return eofPosition();
            readRecord(1);
            return bofPosition();
        }
        return readRecord(target);
    }
    return moveInTag(n);
}

int Data4::moveInTag(long n) {
    if (onPages(*selected_) && !eof_ && (n == 1 || n == -1) && ++selected_->pageSteps <= kPageStepsBeforeRead)
        return pageStep(n);
    if (int rc = tagReady(*selected_); rc != 0) return rc;
    auto& e = selected_->entries;
    if (e.empty()) return eofPosition();
    const bool asc = !selected_->descending;
    // Steps forward in the tag's order are +1 in ascending sets.
    const long steps = asc ? n : -n;
    if (eof_) {
        if (n > 0) return r4eof;
        // from the end of the tag order
        auto it = asc ? e.end() : e.begin();
        long k = -n;  // steps backwards in tag order
        if (asc) {
            while (k > 0 && it != e.begin()) { --it; --k; }
            if (k > 0) { positionOnEntry(*e.begin()); return bofPosition(); }
            return positionOnEntry(*it);
        }
        // descending: backwards in tag order is forwards in the set, starting before begin()
        --k;
        while (k > 0 && it != e.end()) { ++it; --k; }
        if (it == e.end()) { positionOnEntry(*std::prev(e.end())); return bofPosition(); }
        return positionOnEntry(*it);
    }
    auto it = e.lower_bound(pos_);
    const bool exact = it != e.end() && it->key == pos_.key && it->rec == pos_.rec;
    if (steps > 0) {
        long k = steps;
        if (!exact) --k;  // the current entry left the tag: lower_bound is already the next one
        if (it == e.end()) return eofPosition();
        while (k > 0) {
            ++it;
            --k;
            if (it == e.end()) break;
        }
        if (it == e.end()) {
            if (asc) return eofPosition();
            positionOnEntry(*std::prev(e.end()));
            return bofPosition();
        }
        return positionOnEntry(*it);
    }
    long k = -steps;
    while (k > 0) {
        if (it == e.begin()) {
            if (asc) { positionOnEntry(*e.begin()); return bofPosition(); }
            return eofPosition();
        }
        --it;
        --k;
    }
    return positionOnEntry(*it);
}

// ---------------------------------------------------------------- tags and seeks

int Data4::select(const char* tagName) {
    if (!open_) return err(e4struct, "the table is not open");
    if (!tagName || !*tagName) { selected_ = nullptr; return 0; }
    const std::string n = upperAscii(trimBlanks(tagName));
    for (auto& t : tags_) {
        if (t->name == n) {
            selected_ = t.get();
            if (!eof_) {
                std::string key;
                keysFor(*selected_, key);
                pos_ = {key, static_cast<std::uint32_t>(recNo_)};
            }
            return 0;
        }
    }
    selected_ = nullptr;
    return r4noTag;
}

int Data4::select(const Tag4& tag) {
    if (!tag.isValid() || tag.data_ != this) { selected_ = nullptr; return 0; }
    return select(tag.tag_->name.c_str());
}

Tag4 Data4::tagSelected() {
    Tag4 t;
    if (selected_) { t.data_ = this; t.tag_ = selected_; }
    return t;
}

Tag4 Data4::tag(int i) {
    Tag4 t;
    if (i >= 0 && i < numTags()) { t.data_ = this; t.tag_ = tags_[static_cast<size_t>(i)].get(); }
    return t;
}

std::string Data4::seekKeyForText(const TagData& t, const char* text, int len, bool& partial, int& errOut) const {
    errOut = 0;
    std::string_view s(text ? text : "", len >= 0 ? static_cast<size_t>(len) : (text ? std::strlen(text) : 0));
    partial = false;
    switch (t.keyType) {
        case 'C':
            partial = true;
            return std::string(s.substr(0, std::min<size_t>(s.size(), static_cast<size_t>(t.keyLen))));
        case 'N': return Expr4::numberKey(std::strtod(std::string(s).c_str(), nullptr));
        case 'D': {
            std::int32_t jd = 0;
            if (!parseDateText(s, jd)) errOut = e4parm;
            return Expr4::numberKey(jd);
        }
        case 'T': {
            std::int32_t jd = 0, ms = 0;
            if (!parseDateTimeText(s, jd, ms)) errOut = e4parm;
            return Expr4::dateTimeKey(jd, ms);
        }
        default:
            return std::string(1, !s.empty() && std::strchr("TtYy", s[0]) ? 'T' : 'F');
    }
}

// Answers 0 (found), 2 (after) or 3 (eof); `at` is the entry the tag order reaches.
int Data4::seekEntry(const TagData& t, const std::string& key, bool partial, IndexEntry& at) const {
    auto matches = [&](const IndexEntry& x) {
        return partial ? x.key.compare(0, key.size(), key) == 0 : x.key == key;
    };
    // Descending: the first entry in tag order that is not above the key,
    // which is the highest among the matches.
    std::string hi = key;
    if (t.descending && partial)
        hi.append(static_cast<size_t>(t.keyLen) - std::min<size_t>(key.size(), static_cast<size_t>(t.keyLen)), '\xFF');
    if (onPages(t) && ++t.pageSteps <= kPageStepsBeforeRead) {
        const int rc = t.descending ? pageFind(t, true, {hi, 0xFFFFFFFFu}, at) : pageFind(t, false, {key, 0}, at);
        if (rc < 0) return rc;
        if (rc == 1) return r4eof;
        return matches(at) ? 0 : r4after;
    }
    if (int rc = tagReady(t); rc != 0) return rc;
    const auto& e = t.entries;
    if (!t.descending) {
        auto it = e.lower_bound({key, 0});
        if (it == e.end()) return r4eof;
        at = *it;
        return matches(at) ? 0 : r4after;
    }
    auto it = e.upper_bound({hi, 0xFFFFFFFFu});
    if (it == e.begin()) return r4eof;
    at = *--it;
    return matches(at) ? 0 : r4after;
}

int Data4::tagSeek(TagData& t, const std::string& key, bool partial, std::uint32_t* recOut) const {
    IndexEntry at;
    const int rc = seekEntry(t, key, partial, at);
    if (rc < 0) return rc;
    if (rc != r4eof && recOut) *recOut = at.rec;
    return rc;
}

int Data4::seek(const char* text) { return seek(text, text ? static_cast<int>(std::strlen(text)) : 0); }

int Data4::seek(const char* bytes, int len) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (!selected_) return r4noTag;
    bool partial;
    int e;
    const std::string key = seekKeyForText(*selected_, bytes, len, partial, e);
    if (e) return err(e, "seek text does not fit the tag's key type");
    lastSeekKey_ = key;
    lastSeekPartial_ = partial;
    IndexEntry at;
    const int rc = seekEntry(*selected_, key, partial, at);
    if (rc < 0) return rc;
    if (rc == r4eof) return eofPosition();
    positionOnEntry(at);
    return rc;
}

int Data4::seek(double value) {
    if (!open_) return err(e4struct, "the table is not open");
    if (int rc = flushRecord(); rc != 0) return rc;
    appending_ = false;
    if (int rc = refreshShared(); rc != 0) return rc;
    if (!selected_) return r4noTag;
    if (selected_->keyType != 'N' && selected_->keyType != 'D') {
        char b[64];
        std::snprintf(b, sizeof b, "%.0f", value);
        return seek(b);
    }
    const std::string key = Expr4::numberKey(value);
    lastSeekKey_ = key;
    lastSeekPartial_ = false;
    IndexEntry at;
    const int rc = seekEntry(*selected_, key, false, at);
    if (rc < 0) return rc;
    if (rc == r4eof) return eofPosition();
    positionOnEntry(at);
    return rc;
}

int Data4::seekNext(const char* text) {
    if (!open_) return err(e4struct, "the table is not open");
    if (!selected_) return r4noTag;
    bool partial;
    int e;
    const std::string key = seekKeyForText(*selected_, text, text ? static_cast<int>(std::strlen(text)) : 0, partial, e);
    if (e) return err(e, "seek text does not fit the tag's key type");
    auto matches = [&](const IndexEntry& x) { return partial ? x.key.compare(0, key.size(), key) == 0 : x.key == key; };
    if (eof_ || !matches(pos_)) return seek(text);
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = refreshShared(); rc != 0) return rc;
    const int rc = moveInTag(1);
    if (rc != 0) return rc == r4bof ? r4eof : rc;
    return matches(pos_) ? 0 : r4after;
}

int Data4::seekNext(double value) {
    if (!open_) return err(e4struct, "the table is not open");
    if (!selected_) return r4noTag;
    const std::string key = Expr4::numberKey(value);
    if (eof_ || pos_.key != key) return seek(value);
    if (int rc = flushRecord(); rc != 0) return rc;
    const int rc = moveInTag(1);
    if (rc != 0) return rc == r4bof ? r4eof : rc;
    return pos_.key == key ? 0 : r4after;
}

// ---------------------------------------------------------------- Tag4

int Tag4::init(Data4& d, const char* name) {
    data_ = nullptr;
    tag_ = nullptr;
    if (!name) return r4noTag;
    const std::string n = upperAscii(trimBlanks(name));
    for (auto& t : d.tagList()) {
        if (t->name == n) {
            data_ = &d;
            tag_ = t.get();
            return 0;
        }
    }
    return r4noTag;
}

const char* Tag4::alias() const { return tag_ ? tag_->name.c_str() : ""; }
const char* Tag4::expr() const { return tag_ ? tag_->exprText.c_str() : ""; }
const char* Tag4::filter() const { return tag_ ? tag_->filterText.c_str() : ""; }
int Tag4::unique() const { return tag_ ? tag_->unique : 0; }
int Tag4::descending() const { return tag_ && tag_->descending ? r4descending : 0; }
int Tag4::keyLen() const { return tag_ ? tag_->keyLen : 0; }

int Tag4::seek(const char* text) const {
    if (!tag_) return r4noTag;
    bool partial;
    int e;
    const std::string key = data_->seekKeyForText(*tag_, text, -1, partial, e);
    if (e) return e;
    return data_->tagSeek(*tag_, key, partial, nullptr);
}

int Tag4::seek(double value) const {
    if (!tag_) return r4noTag;
    return data_->tagSeek(*tag_, Expr4::numberKey(value), false, nullptr);
}

// ---------------------------------------------------------------- locks

int Data4::lock(long rec) {
    if (!open_) return err(e4struct, "the table is not open");
    if (exclusive_ || tableLocked_ || lockedRecs_.count(rec)) return 0;
    if (rec < 1) return err(e4parm, "bad record number to lock");
    if (lockRange(kRecBase + static_cast<std::uint64_t>(rec), 1, true) != 0) return r4locked;
    lockedRecs_.insert(rec);
    // A record read before the lock may be stale: read it again unless changed.
    if (rec == recNo_ && !changed_ && !eof_) readRecord(rec);
    return 0;
}

int Data4::lockAll() {
    if (!open_) return err(e4struct, "the table is not open");
    if (exclusive_ || tableLocked_) return 0;
    // Records before the index byte, the order every writer follows, so that
    // two lockers never wait on each other.
    if (lockRange(kRecBase, kRecSpan, true) != 0) return r4locked;
    if (lockRange(kTableByte, 1, true) != 0 || lockRange(kIndexByte, 1, true) != 0) {
        unlockByte(kTableByte, 1);
        unlockByte(kRecBase, kRecSpan);
        for (long r : lockedRecs_) lockByte(kRecBase + static_cast<std::uint64_t>(r), 1, true, false);
        return r4locked;
    }
    lockedRecs_.clear();
    tableLocked_ = false;
    const int refreshed = refreshShared(true);
    tableLocked_ = true;
    if (refreshed != 0) {
        unlock();
        return refreshed;
    }
    if (!changed_ && !eof_ && recNo_ >= 1 && recNo_ <= recCount_) readRecord(recNo_);
    return 0;
}

bool Data4::lockTest(long rec) const { return exclusive_ || tableLocked_ || lockedRecs_.count(rec) > 0; }

int Data4::unlock() {
    if (!open_) return 0;
    int rc = 0;
    if (!readOnly_ && (exclusive_ || tableLocked_ || !lockedRecs_.empty())) {
        rc = flushRecord();
        if (tableLocked_) {
            const int s = saveIndex(false);
            if (rc == 0) rc = s;
        }
    }
    for (long r : lockedRecs_) unlockByte(kRecBase + static_cast<std::uint64_t>(r), 1);
    lockedRecs_.clear();
    unmapFile();  // others may change the file again
    if (tableLocked_) {
        unlockByte(kRecBase, kRecSpan);
        unlockByte(kIndexByte, 1);
        unlockByte(kTableByte, 1);
        tableLocked_ = false;
    }
    return rc;
}

// ---------------------------------------------------------------- maintenance

int Data4::flush() {
    if (!open_) return 0;
    int rc = flushRecord();
    if (readOnly_) return rc;
    if (exclusive_ || tableLocked_) {
        const int s = saveIndex(false);
        if (rc == 0) rc = s;
    }
    if (::fdatasync(fd_) != 0 && rc == 0) rc = err(e4write, "cannot flush the data file");
    if (memo_ && memo_->sync() != 0 && rc == 0) rc = err(e4write, "cannot flush the memo file");
    return rc;
}

int Data4::zapLocked(long first, long last) {
    if (!open_) return err(e4struct, "the table is not open");
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (first < 1) first = 1;
    if (last > recCount_) last = recCount_;
    if (first > last) return 0;
    if (int rc = markIndexDirty(); rc != 0) return rc;
    const long removed = last - first + 1;
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (long r = last + 1; r <= recCount_; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_) ||
            !io::pwriteAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1 - removed) * recordLen_))
            return err(e4write, "cannot move records");
    }
    recCount_ -= removed;
    if (int rc = writeHeader(); rc != 0) return rc;
    const off_t end = headerLen_ + static_cast<off_t>(recCount_) * recordLen_;
    const char eofMark = 0x1A;
    io::pwriteAll(fd_, &eofMark, 1, end);
    if (::ftruncate(fd_, end + 1) != 0) return err(e4write, "cannot shorten the data file");
    if (int rc = reindex(); rc != 0) return rc;
    return top() == r4eof ? 0 : 0;
}

// Packing moves live records down in place. Before each move the header's
// reserved bytes 16..23 name it (source, destination record), so that a pack
// cut short is finished by the next open: the named move is redone (moving a
// record again is harmless) and the compaction goes on from there. The file is
// shortened before the header gets the new count and loses the mark.
int Data4::compactRecords(long r, long out) {
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (; r <= recCount_; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_))
            return err(e4read, "cannot read the records");
        if (buf[0] == '*') continue;
        ++out;
        if (out == r) continue;
        unsigned char mark[12];
        putLe32(mark, static_cast<std::uint32_t>(r));
        putLe32(mark + 4, static_cast<std::uint32_t>(out));
        std::memcpy(mark + 8, kPackMark, 4);
        if (!io::pwriteAll(fd_, mark, 12, 16) ||
            !io::pwriteAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(out - 1) * recordLen_))
            return err(e4write, "cannot move records");
    }
    const off_t end = headerLen_ + static_cast<off_t>(out) * recordLen_;
    const char eofMark = 0x1A;
    if (::ftruncate(fd_, end) != 0 || !io::pwriteAll(fd_, &eofMark, 1, end)) return err(e4write, "cannot shorten the data file");
    recCount_ = out;
    std::memset(headerBytes_ + 16, 0, 12);
    if (int rc = writeHeader(); rc != 0) return rc;
    ::fdatasync(fd_);
    return 0;
}

bool Data4::packMarked() const { return std::memcmp(headerBytes_ + 24, kPackMark, 4) == 0; }

// Finishes a pack that was cut short (see compactRecords).
int Data4::finishInterruptedPack() {
    if (!packMarked()) return 0;
    const long src = static_cast<long>(le32(headerBytes_ + 16));
    const long dst = static_cast<long>(le32(headerBytes_ + 20));
    if (readOnly_) return err(e4data, "an interrupted pack needs the table opened for writing");
    if (lockByte(kIndexByte, 1, true, false) != 0) return err(r4noOpen, "the table is being repaired elsewhere");
    struct stat st;
    int rc = 0;
    if (::fstat(fd_, &st) != 0) rc = err(e4read, "cannot read the table");
    else if (st.st_size < headerLen_ + static_cast<long long>(recordLen_) * recCount_) {
        // Already shortened: only the header is missing its count.
        recCount_ = static_cast<long>((st.st_size - headerLen_) / recordLen_);
        std::memset(headerBytes_ + 16, 0, 12);
        rc = writeHeader();
    } else if (src < 1 || src > recCount_ || dst < 1 || dst >= src) {
        rc = err(e4data, "the pack mark in the data file header is damaged");
    } else {
        std::string buf(static_cast<size_t>(recordLen_), '\0');
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(src - 1) * recordLen_) ||
            !io::pwriteAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(dst - 1) * recordLen_))
            rc = err(e4write, "cannot finish the pack");
        else
            rc = compactRecords(src + 1, dst);
    }
    // The index no longer matches the records: mark it so that the open answers 70.
    unsavedComplete_ = false;
    if (rc == 0 && fileExists(cdxPath_)) cdxSetDirty(cdxPath_, true);
    unlockByte(kIndexByte, 1);
    return rc;
}

int Data4::packLocked() {
    if (!open_) return err(e4struct, "the table is not open");
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = markIndexDirty(); rc != 0) return rc;
    if (int rc = compactRecords(1, 0); rc != 0) return rc;
    if (int rc = reindex(); rc != 0) return rc;
    top();
    return 0;
}

int Data4::memoCompressLocked() {
    if (!open_) return err(e4struct, "the table is not open");
    if (!memo_) return 0;
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (int rc = flushRecord(); rc != 0) return rc;
    const std::string tmp = fptPath_ + ".new";
    MemoFile fresh;
    if (fresh.create(tmp, memoBlockSize_) != 0) return err(e4create, "cannot create " + tmp);
    // New pointers for every record, written only after the new memo file is in place.
    std::vector<std::pair<long, std::string>> updates;
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (long r = 1; r <= recCount_; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_)) {
            ::unlink(tmp.c_str());
            return err(e4read, "cannot read the records");
        }
        bool any = false;
        for (const FieldDesc& f : fields_) {
            if (!f.isMemo()) continue;
            unsigned char* p = reinterpret_cast<unsigned char*>(buf.data() + f.offset);
            std::uint32_t block = f.len == 4 ? le32(p) : static_cast<std::uint32_t>(std::strtoul(std::string(reinterpret_cast<char*>(p), static_cast<size_t>(f.len)).c_str(), nullptr, 10));
            if (!block) continue;
            std::string bytes;
            std::uint32_t type = 1;
            if (memo_->read(block, bytes, &type) != 0) bytes.clear();
            std::uint32_t nb = 0;
            if (fresh.write(bytes, type, nb) != 0) { ::unlink(tmp.c_str()); return err(e4write, "cannot write " + tmp); }
            if (f.len == 4) putLe32(p, nb);
            else {
                char b[32];
                if (nb) std::snprintf(b, sizeof b, "%*u", f.len, nb); else std::memset(b, ' ', sizeof b);
                std::memcpy(p, b, static_cast<size_t>(f.len));
            }
            any = true;
        }
        if (any) updates.push_back({r, buf});
    }
    if (fresh.sync() != 0) { ::unlink(tmp.c_str()); return err(e4write, "cannot flush " + tmp); }
    fresh.close();
    if (::rename(tmp.c_str(), fptPath_.c_str()) != 0) { ::unlink(tmp.c_str()); return err(e4write, "cannot replace the memo file"); }
    for (auto& [r, bytes] : updates)
        if (!io::pwriteAll(fd_, bytes.data(), bytes.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_))
            return err(e4write, "cannot write the records");
    ::fdatasync(fd_);
    memo_->open(fptPath_, readOnly_);
    if (!eof_) readRecord(recNo_);
    return 0;
}

// The whole-table operations lock the table for their duration when the
// caller has not (50 when someone else holds any part of it).
int Data4::withTableLock(int (Data4::*op)()) {
    if (!open_) return err(e4struct, "the table is not open");
    unmapFile();
    struct Drop { Data4& d; ~Drop() { d.unmapFile(); } } drop{*this};  // the length changes
    if (readOnly_) return err(e4write, "the table is open read-only");
    if (exclusive_ || tableLocked_) return (this->*op)();
    if (int rc = flushRecord(); rc != 0) return rc;
    if (int rc = lockAll(); rc != 0) return rc;
    const int rc = (this->*op)();
    const int u = unlock();
    return rc != 0 ? rc : u;
}

int Data4::pack() { return withTableLock(&Data4::packLocked); }
int Data4::memoCompress() { return withTableLock(&Data4::memoCompressLocked); }
int Data4::zap(long first, long last) {
    zapFirst_ = first;
    zapLast_ = last;
    return withTableLock(&Data4::zapRange);
}
int Data4::zapRange() { return zapLocked(zapFirst_, zapLast_); }

Field4info Data4::fieldInfo() const {
    Field4info info;
    for (const FieldDesc& f : fields_) info.items.push_back({f.name, f.type, f.len, f.dec, f.attribute});
    return info;
}

Tag4info Data4::tagInfo() const {
    Tag4info info;
    for (const auto& t : tags_) info.items.push_back({t->name, t->exprText, t->filterText, t->unique, t->descending ? 1 : 0});
    return info;
}

double Data4::autoIncrementNext() const {
    for (const FieldDesc& f : fields_)
        if (f.attribute == r4autoIncrement) return f.autoNext;
    return 0;
}

int Data4::autoIncrementSet(double next) {
    if (!open_) return err(e4struct, "the table is not open");
    if (next < 0 || next > 4294967295.0) return err(e4parm, "auto-increment value out of range");
    for (FieldDesc& f : fields_)
        if (f.attribute == r4autoIncrement) f.autoNext = static_cast<std::uint32_t>(next);
    return writeFieldDescriptors();
}

int Data4::copyTable(const char* name, int blockSizeKB) {
    (void)blockSizeKB;
    if (!open_) return err(e4struct, "the table is not open");
    if (!name || !*name) return err(e4parm, "no name for the copy");
    if (int rc = flushRecord(); rc != 0) return rc;
    Data4 target;
    Field4info fi = fieldInfo();
    Tag4info ti = tagInfo();
    const int savedTemp = code_->createTemp;
    code_->createTemp = 0;
    const int savedAccess = code_->accessMode;
    code_->accessMode = OPEN4DENY_RW;
    int rc = target.create(*code_, name, fi, nullptr);
    code_->createTemp = savedTemp;
    code_->accessMode = savedAccess;
    if (rc != 0) return rc;
    target.autoIncrementDisable();
    recCount();
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (long r = 1; r <= recCount_ && rc == 0; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_)) { rc = err(e4read, "cannot read the records"); break; }
        if (buf[0] == '*') continue;
        target.appendStart(0);
        std::memcpy(target.record(), buf.data(), buf.size());
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (!fields_[i].isMemo()) continue;
            const FieldDesc& f = fields_[i];
            std::uint32_t block = f.len == 4 ? le32(reinterpret_cast<unsigned char*>(buf.data() + f.offset)) : 0;
            std::string bytes;
            if (block && memo_) memo_->read(block, bytes);
            target.memoSlots_[i].loaded = true;
            target.memoSlots_[i].changed = true;
            target.memoSlots_[i].bytes = std::move(bytes);
        }
        rc = target.append();
    }
    if (rc == 0) {
        for (size_t i = 0; i < fields_.size(); ++i) target.fields_[i].autoNext = fields_[i].autoNext;
        rc = target.writeFieldDescriptors();
    }
    if (rc == 0 && !ti.items.empty()) rc = target.indexCreate(ti);
    const int c = target.close();
    return rc != 0 ? rc : c;
}

int Data4::fieldsAdd(const Field4info& add) {
    if (!open_) return err(e4struct, "the table is not open");
    if (!exclusive_) return err(e4exclusive, "adding fields needs the table open exclusively");
    if (int rc = flushRecord(); rc != 0) return rc;
    Field4info fi = fieldInfo();
    for (const auto& it : add.items) fi.items.push_back(it);
    Tag4info ti = tagInfo();
    const std::string tmpBase = base_ + ".addfld";
    std::vector<std::uint32_t> nexts;
    for (const FieldDesc& f : fields_) nexts.push_back(f.autoNext);
    Data4 target;
    const int savedSafety = code_->safety, savedTemp = code_->createTemp;
    code_->safety = 0;
    code_->createTemp = 0;
    int rc = target.create(*code_, tmpBase.c_str(), fi, nullptr);
    code_->safety = savedSafety;
    code_->createTemp = savedTemp;
    if (rc != 0) return rc;
    target.autoIncrementDisable();
    std::string buf(static_cast<size_t>(recordLen_), '\0');
    for (long r = 1; r <= recCount_ && rc == 0; ++r) {
        if (!io::preadAll(fd_, buf.data(), buf.size(), headerLen_ + static_cast<off_t>(r - 1) * recordLen_)) { rc = err(e4read, "cannot read the records"); break; }
        target.appendStart(0);
        target.blank();
        std::memcpy(target.record(), buf.data(), buf.size());  // old fields keep their offsets
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (!fields_[i].isMemo()) continue;
            std::uint32_t block = fields_[i].len == 4 ? le32(reinterpret_cast<unsigned char*>(buf.data() + fields_[i].offset)) : 0;
            std::string bytes;
            if (block && memo_) memo_->read(block, bytes);
            target.memoSlots_[i].loaded = true;
            target.memoSlots_[i].changed = true;
            target.memoSlots_[i].bytes = std::move(bytes);
        }
        rc = target.append();
    }
    if (rc == 0) {
        for (size_t i = 0; i < nexts.size(); ++i) target.fields_[i].autoNext = nexts[i];
        rc = target.writeFieldDescriptors();
    }
    target.close();
    if (rc != 0) {
        ::unlink((tmpBase + ".dbf").c_str());
        ::unlink((tmpBase + ".fpt").c_str());
        return rc;
    }
    Code4& code = *code_;
    const std::string base = base_;
    const std::string aliasKeep = alias_;
    close();
    ::rename((tmpBase + ".dbf").c_str(), (base + ".dbf").c_str());
    if (fileExists(tmpBase + ".fpt")) ::rename((tmpBase + ".fpt").c_str(), (base + ".fpt").c_str());
    ::unlink((base + ".cdx").c_str());
    const int savedAccess = code.accessMode, savedAuto = code.autoOpen;
    code.accessMode = OPEN4DENY_RW;
    code.autoOpen = 0;
    rc = open(code, base.c_str());
    code.accessMode = savedAccess;
    code.autoOpen = savedAuto;
    if (rc != 0) return rc;
    alias_ = aliasKeep;
    if (!ti.items.empty()) rc = indexCreate(ti);
    return rc;
}

}  // namespace xbase
