// A file of numbered records: a 260-byte file header (an 8-byte signature,
// the slot index's place and size, and a user header area), a slot index of
// 20-byte entries, and the records, each after a 32-byte header of its own
// (type, time of the last write). Records read are cached with reference
// counts; changed ones are written back by ReleaseRecord, WriteRecord,
// Flush and Close. All numbers little-endian.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CRecordFile {
public:
    static constexpr int kFileHeaderSize = 260;
    static constexpr int kUserHeaderSize = kFileHeaderSize - 24;
    static constexpr int kSlotSize = 20;
    static constexpr int kRecordHeaderSize = 32;

    // Open modes: an existing file for reading, for reading and writing
    // (the signature checked), or a new empty file for both.
    static constexpr int kReadOnly = 1;
    static constexpr int kReadWrite = 2;
    static constexpr int kCreate = 3;

    CRecordFile() = default;
    ~CRecordFile();
    CRecordFile(const CRecordFile&) = delete;
    CRecordFile& operator=(const CRecordFile&) = delete;

    void SetSignature(const char signature[8]);
    void SetCacheLimits(int records, int bytes);
    // 0; -3 when the file cannot be opened, -4 for another signature, -1
    // when its header cannot be read. An open file is closed first.
    int Open(const std::string& path, int mode);
    // The user header area (-2 when not open); it counts as changed.
    int GetHeader(std::uint8_t*& data, int& length);
    // A pinned copy of the record (each read adds a reference): -1 for an
    // index outside the index, -2 when not open, -5 for an empty slot.
    int ReadRecord(int index, std::uint8_t*& data, int& type, int& length);
    // Drops one reference; with writeBack the cached record is written first.
    int ReleaseRecord(int index, bool writeBack);
    // A new record in a free slot with room enough, else at the end: its
    // index, or a negative value (-6 for a read-only file).
    int AppendRecord(const std::uint8_t* data, int type, int length);
    int WriteRecord(int index);
    // -5 for an empty or invalid slot.
    int DeleteRecord(int index);
    int Flush();
    int Close();
    bool IsOpen() const { return fd_ >= 0; }
    int SlotCount() const { return static_cast<int>(slots_.size()); }

private:
    struct Slot {
        std::uint64_t offset = 0;
        std::uint32_t capacity = 0;  // bytes at offset, the record header included
        std::uint32_t length = 0;    // data bytes
        std::uint32_t flags = 0;     // bit 0: in use
    };
    struct Cached {
        std::vector<std::uint8_t> data;
        int type = 0;
        int refs = 0;
        bool dirty = false;
    };
    int writeHeader();
    int writeSlots();
    int writeCached(int index, Cached& c);
    std::uint64_t fileEnd() const;
    void trimCache();

    int fd_ = -1;
    bool readOnly_ = false;
    char signature_[8] = {'Q', 'E', 'L', 'R', 'E', 'C', '0', '1'};
    std::uint8_t user_[kUserHeaderSize] = {};
    bool headerDirty_ = false;
    std::uint64_t slotsAt_ = 0;
    std::uint32_t slotCapacity_ = 0;
    std::vector<Slot> slots_;
    std::map<int, Cached> cache_;
    int cacheRecords_ = 200, cacheBytes_ = 16384;
};
