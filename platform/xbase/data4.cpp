// The table: its files, its header and field descriptions, create, open and close.
#include "platform/xbase/data4.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/xbase/cdx_file.h"
#include "platform/xbase/data4_internal.h"
#include "platform/xbase/mapped_file.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/positioned_io.h"
#include "platform/xbase/record_log.h"

namespace xbase {

using namespace detail;

// ---------------------------------------------------------------- Data4 basics

Data4::Data4() : dbfMap_(std::make_unique<MappedFile>()), cdxHead_(std::make_unique<MappedFile>()) {}
Data4::Data4(Code4& code, const char* name) : Data4() { open(code, name); }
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

// ---------------------------------------------------------------- header

int Data4::readHeader() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return err(e4read, "cannot read the table");
    fileDevice_ = static_cast<std::uint64_t>(st.st_dev);
    fileInode_ = static_cast<std::uint64_t>(st.st_ino);
    // The header and the field descriptions in one read where they fit.
    std::string head(static_cast<size_t>(std::min<off_t>(st.st_size, 4096)), '\0');
    if (head.size() < 32 || !io::preadAll(fd_, head.data(), head.size(), 0)) return err(e4data, "data file header is damaged");
    std::memcpy(headerBytes_, head.data(), 32);
    const unsigned char v = headerBytes_[0];
    static const unsigned char known[] = {0x30, 0x31, 0x32, 0x03, 0x83, 0xF5, 0x8B, 0x04, 0x43, 0xB3};
    if (std::find(std::begin(known), std::end(known), v) == std::end(known))
        return err(e4data, "not a data file (unknown version byte)");
    recCount_ = static_cast<long>(le32(headerBytes_ + 4));
    fileRecCount_ = recCount_;
    headerLen_ = headerBytes_[8] | (headerBytes_[9] << 8);
    recordLen_ = headerBytes_[10] | (headerBytes_[11] << 8);
    if (headerLen_ < 33 || recordLen_ < 1 || static_cast<long long>(headerLen_) > st.st_size)
        return err(e4data, "data file header is damaged");
    std::string desc(static_cast<size_t>(headerLen_ - 32), '\0');
    if (static_cast<size_t>(headerLen_) <= head.size()) desc.assign(head, 32, desc.size());
    else if (!io::preadAll(fd_, desc.data(), desc.size(), 32)) return err(e4data, "data file header is damaged");
    fields_.clear();
    fields_.reserve(desc.size() / 32);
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
        fields_.push_back(std::move(f));
    }
    if (fields_.empty() || offset != recordLen_) return err(e4data, "record length does not match the fields");
    if (packMarked()) return 0;  // an interrupted pack: finished by the open
    // A writer elsewhere writes its records before the count that covers them
    // and holds the writers' byte from the first to the last: a length that
    // does not fit the count read is only damage when it still does not fit
    // with no writer between the two reads.
    auto fits = [this](off_t size) {
        const long long expect = headerLen_ + static_cast<long long>(recordLen_) * recCount_;
        return size >= expect && size <= expect + 1;
    };
    if (fits(st.st_size)) return 0;
    if (lockByte(kIndexByte, 1, false, false) != 0) return 0;  // a writer is at work: its count follows
    unsigned char h[32];
    const bool read = io::preadAll(fd_, h, sizeof h, 0) && ::fstat(fd_, &st) == 0;
    unlockByte(kIndexByte, 1);
    if (!read) return err(e4read, "cannot read the table");
    std::memcpy(headerBytes_, h, sizeof h);
    recCount_ = static_cast<long>(le32(headerBytes_ + 4));
    fileRecCount_ = recCount_;
    if (!fits(st.st_size)) return err(e4data, "record count does not fit the data file length");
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
    if (!writeData(headerBytes_, 32, 0)) return err(e4write, "cannot write the data file header");
    fileRecCount_ = recCount_;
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
    if (!writeData(desc.data(), desc.size(), 32)) return err(e4write, "cannot write the field descriptions");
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
    if (truncateData(0) != 0) {
        ::close(fd_);
        fd_ = -1;
        return err(e4create, "cannot create " + dbf);
    }
    ::unlink(cdx.c_str());
    ::unlink(fpt.c_str());
    ::unlink(RecordLog::pathFor(base).c_str());  // a log of the table this replaces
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
    if (rc == 0 && !writeData(tail.data(), tail.size(), static_cast<off_t>(32 + 32 * fields.size())))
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
        unmapFile();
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
    logDisabled_ = false;
    pending_.clear();
    fd_ = ::open(dbfPath_.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0) return refuse(r4noOpen, std::string("cannot open the data file: ") + std::strerror(errno));
    exclusive_ = code.accessMode != OPEN4DENY_NONE;
    if (lockByte(kOpenByte, 1, exclusive_, false) != 0)
        return refuse(r4noOpen, exclusive_ ? "the table is open elsewhere" : "the table is open exclusively elsewhere");
    // Whole-file index rewrites that died halfway left their temporaries.
    if (!readOnly_) cdxRemoveOrphanTemporaries(cdxPath_);
    if (int rc = readHeader(); rc != 0) {
        const std::string text = code.errorText();
        return refuse(rc, text);
    }
    if (int rc = finishInterruptedPack(); rc != 0) {
        const std::string text = code.errorText();
        return refuse(rc, text);
    }
    if (int rc = recoverFromLog(); rc != 0) {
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
    memoSlots_.assign(fields_.size(), {});
    memoFields_.clear();
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].isMemo()) memoFields_.push_back(i);
    alias_ = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
    open_ = true;
    tags_.clear();
    selected_ = nullptr;
    hasIndex_ = false;
    indexDirty_ = indexDirtyOnDisk_ = false;
    // The index file is opened once here and handed to loadIndex.
    const int cdxFd = !creating && code.autoOpen ? ::open(cdxPath_.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    const bool cdxMissing = cdxFd < 0 && errno == ENOENT;
    if (!creating && code.autoOpen && ((headerBytes_[28] & 0x01) || !cdxMissing)) {
        if (cdxMissing) { open_ = false; return refuse(r4noOpen, "the production index is missing"); }
        if (cdxFd < 0) { open_ = false; return refuse(r4noOpen, "cannot read the production index"); }
        CdxInfo info;
        if (loadIndex(cdxFd, &info) != 0) {
            open_ = false;
            return refuse(r4noOpen, "the production index is damaged: " + code.errorText());
        }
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
                if (!read || now.dirty || static_cast<long>(now.recCount) != count) {
                    open_ = false;
                    return refuse(r4noOpen, !read || now.dirty ? "the production index was left unfinished and needs a rebuild"
                                                               : "the production index does not match the data file");
                }
                recCount_ = count;
            }
        }
        lastPathCheck_ = coarseMilliseconds();  // just looked at by path
    } else if (cdxFd >= 0) {
        ::close(cdxFd);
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
        if (log_ && log_->isOpen()) {
            // Everything in the files: the log is no longer needed.
            const int c = checkpoint();
            if (rc == 0) rc = c;
            if (c == 0) log_->remove();
        }
    }
    pending_.clear();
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

}  // namespace xbase
