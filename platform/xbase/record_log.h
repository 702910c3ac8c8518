// The record log of a table open exclusively for writing ("<table>.rlog"):
// every record write goes here first, and only after the log has reached the
// disk (a flush) into the table file. A flush then syncs this one file; the
// table and index files are synced when the log is emptied (a checkpoint:
// when it has grown, and at close). A log that is not empty at an open is
// what a writer that stopped (killed, crashed, power lost) left: its entries
// are written into the table again and the index goes to the repair path.
//
// The writer holds an open file description lock on the log while it uses
// it, and the log names the table file (device and inode) it belongs to: a log
// held by a live writer, or made for a table file since replaced, is never
// written into the table.
//
// Layout: a 512-byte header ("TXRL", version, salt, record length, header
// length, the table file's device and inode) and entries, each "TXRE", the salt, the payload length, a CRC-32 of
// the payload, and the payload: record number, record count after the write,
// the auto-increment values (field number, next value) and the record. The
// file is made long enough ahead of time, and a checkpoint starts over at the
// first entry with a new salt, so that syncing an entry rarely changes the
// file's length; entries of an older salt, or torn ones, end the log.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xbase {

struct RecordLogEntry {
    std::uint32_t rec = 0;
    std::uint32_t recCount = 0;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> autoNext;  // field index, next value
    std::string record;
};

class RecordLog {
public:
    RecordLog() = default;
    ~RecordLog();
    RecordLog(const RecordLog&) = delete;
    RecordLog& operator=(const RecordLog&) = delete;

    static std::string pathFor(const std::string& tableBase) { return tableBase + ".rlog"; }

    // The identity of the table file a log belongs to.
    struct Table {
        std::uint32_t recordLen = 0, headerLen = 0;
        std::uint64_t device = 0, inode = 0;
    };
    // Creates (or takes over and starts afresh) the log at path, locked. 0,
    // r4locked when another writer holds it, or e4create.
    int open(const std::string& path, const Table& table);
    bool isOpen() const { return fd_ >= 0; }
    // Appends an entry (not synced). 0 or e4write.
    int append(const RecordLogEntry& e);
    // Entries appended since the last sync reach the disk. 0 or e4write.
    int sync();
    bool unsynced() const { return unsynced_; }
    // Bytes of entries since the log started afresh.
    std::uint64_t used() const { return end_ - kHeader; }
    // Starts afresh (new salt, no entries), synced. 0 or e4write.
    int reset();
    // Closes and removes the file.
    void remove();
    void close();

    // What a log left at path means for its table.
    enum class Found { None, Held, Stale, Entries };
    // Reads a log nobody holds (it stays locked by this object until close or
    // remove): its entries in order, up to the first torn or stale one. Held:
    // a live writer uses it; Stale: not a log of this table file (remove it).
    Found takeOver(const std::string& path, const Table& table, std::vector<RecordLogEntry>& out);

private:
    static constexpr std::uint64_t kHeader = 512;
    int writeHeader();
    int lockOpen(const std::string& path);
    int fd_ = -1;
    std::string path_;
    std::uint64_t salt_ = 0;
    std::uint64_t end_ = kHeader;   // where the next entry goes
    std::uint64_t room_ = 0;        // bytes the file has been made long
    Table table_;
    bool unsynced_ = false;
};

}  // namespace xbase
