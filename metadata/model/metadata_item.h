// Metadata items and lists: the reference-counted units of metadata that pass
// between decoders, encoders and the program. Each item names its kind by a
// 16-byte identifier; blob items hold a uint32 length followed by the bytes.
#pragma once

#include "platform/system/guid.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Kind identifiers.
inline constexpr sys::GUID MDK_EXIF{0x51493775, 0xA5B1, 0x4CA7, {0xBB, 0x31, 0x7C, 0x46, 0x85, 0x6D, 0x35, 0xB9}};
inline constexpr sys::GUID MDK_IPTC{0x0FE63733, 0x3850, 0x4A82, {0x82, 0x59, 0x3D, 0x71, 0x76, 0xD8, 0x5D, 0xEA}};
inline constexpr sys::GUID MDK_XMP{0x3B66F00F, 0x4AD0, 0x11D9, {0xB0, 0x8F, 0x00, 0xE0, 0x18, 0x76, 0x3F, 0x3C}};
inline constexpr sys::GUID MDK_QEL{0xA9FA7EA2, 0xC613, 0x42F3, {0x88, 0x45, 0xD1, 0x5B, 0x96, 0x45, 0x40, 0x15}};
inline constexpr sys::GUID MDK_MEDIA{0x304286F5, 0xB866, 0x43C8, {0xA3, 0x5C, 0x4C, 0x13, 0x09, 0xC8, 0xE0, 0xFD}};
inline constexpr sys::GUID MDK_AUDIO{0x71E96A15, 0x9A0D, 0x400A, {0x90, 0xDA, 0x32, 0x35, 0x1F, 0xC2, 0x0C, 0x82}};
inline constexpr sys::GUID MDK_TEXTNOTE{0x1FA6DDAE, 0x02FF, 0x4E86, {0x9D, 0xAA, 0x64, 0xB7, 0xE4, 0x25, 0x33, 0x39}};
inline constexpr sys::GUID MDK_PAGEPROPS{0x0CC3BF24, 0x0281, 0x11DB, {0x96, 0x2A, 0x00, 0xE0, 0x81, 0x61, 0x16, 0x5F}};
inline constexpr sys::GUID MDK_NESTED{0x5BE48C5C, 0xC927, 0x4C9E, {0xB6, 0x7B, 0x3F, 0xBA, 0xC1, 0x9C, 0xA4, 0x60}};
inline constexpr sys::GUID MDK_ICC{0x5374B17D, 0xFDBE, 0x4355, {0x82, 0xCB, 0xBA, 0x0D, 0x9A, 0x85, 0xEC, 0x4F}};
inline constexpr sys::GUID MDK_SAVEAS_A{0x166112C6, 0xDDC4, 0x4260, {0x98, 0xD4, 0x65, 0x4A, 0xC4, 0x59, 0x3B, 0x0D}};
inline constexpr sys::GUID MDK_SAVEAS_B{0xC8C66AF9, 0xD8AC, 0x4DAC, {0x82, 0xB5, 0x05, 0x75, 0xD7, 0xD4, 0xEB, 0x38}};
// The makers'-note position item: one 32-bit integer, the note's offset.
inline constexpr sys::GUID MDK_MAKERNOTE_POS{0x6775C521, 0x6BFB, 0x426A, {0xA0, 0xA9, 0x3C, 0xBF, 0xB7, 0x46, 0x40, 0x89}};

// One item. Made with one reference; Release drops one and deletes the item
// with the last.
class MD_MetadataItem {
public:
    explicit MD_MetadataItem(const sys::GUID& kind) : m_kind(kind) {}
    MD_MetadataItem(const MD_MetadataItem&) = delete;
    MD_MetadataItem& operator=(const MD_MetadataItem&) = delete;

    const sys::GUID* GetKind(sys::GUID* out = nullptr) const {
        if (out) *out = m_kind;
        return &m_kind;
    }
    // Blob items: a uint32 length followed by the bytes. Null when empty.
    virtual const std::uint8_t* GetData() const { return nullptr; }
    // Bytes after the length word (0 without data).
    std::uint32_t GetDataLength() const;
    const std::uint8_t* GetBytes() const {
        const std::uint8_t* d = GetData();
        return d ? d + 4 : nullptr;
    }

    long AddRef() { return ++m_refs; }
    long Release();

protected:
    virtual ~MD_MetadataItem() = default;

private:
    sys::GUID m_kind;
    std::atomic<long> m_refs{1};
};

// Drops a reference at scope end.
struct MetadataItemReleaser {
    void operator()(MD_MetadataItem* p) const {
        if (p) p->Release();
    }
};
using MetadataItemPtr = std::unique_ptr<MD_MetadataItem, MetadataItemReleaser>;

// An item holding a length-prefixed block of bytes.
class CBlobMetadataItem : public MD_MetadataItem {
public:
    CBlobMetadataItem(const sys::GUID& kind, const void* data, std::size_t length);
    // Kind and a file's whole content; no content when the path is null or the
    // file cannot be read.
    CBlobMetadataItem(const sys::GUID& kind, const char* filePath);
    const std::uint8_t* GetData() const override { return m_blob.empty() ? nullptr : m_blob.data(); }

protected:
    explicit CBlobMetadataItem(const sys::GUID& kind) : MD_MetadataItem(kind) {}
    void SetBlob(const void* data, std::size_t length);

private:
    std::vector<std::uint8_t> m_blob;
};

class CFileMetadataItem : public CBlobMetadataItem {
public:
    CFileMetadataItem(const sys::GUID& kind, const char* filePath) : CBlobMetadataItem(kind, filePath) {}
};

// Narrow text as a blob (the terminating zero is not stored).
class CStringMetadataItem : public CBlobMetadataItem {
public:
    CStringMetadataItem(const sys::GUID& kind, std::string_view text)
        : CBlobMetadataItem(kind, text.data(), text.size()) {}
};

// A nested list as an item.
class CMetadataList;
class CNestedListMetadataItem : public MD_MetadataItem {
public:
    explicit CNestedListMetadataItem(CMetadataList* list);  // takes its own reference
    ~CNestedListMetadataItem() override;
    CMetadataList* GetList() const { return m_list; }
    const std::uint8_t* GetData() const override { return m_header; }

private:
    CMetadataList* m_list;
    std::uint8_t m_header[16]{};  // length 12: the list pointer and 4 zero bytes
};

// The list of items. Made empty with one reference.
class CMetadataList {
public:
    CMetadataList() = default;
    CMetadataList(const CMetadataList&) = delete;
    CMetadataList& operator=(const CMetadataList&) = delete;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // A new reference (the caller releases it); null outside the list.
    MD_MetadataItem* GetItem(int index) const;
    // The list takes its own reference.
    void AddItem(MD_MetadataItem* item);
    // Removes (and releases) every item of the kind; returns how many.
    int RemoveItems(const sys::GUID& kind);
    // The first item of the kind with a new reference, or null.
    MD_MetadataItem* FindItem(const sys::GUID& kind) const;
    bool HasKind(const sys::GUID& kind) const;
    // Appends every item of `other` (taking references).
    void AppendList(const CMetadataList& other);
    // A new list holding references to the same items.
    CMetadataList* Clone() const;

    long AddRef() { return ++m_refs; }
    long Release();

private:
    ~CMetadataList();
    std::vector<MD_MetadataItem*> m_items;
    std::atomic<long> m_refs{1};
};

struct MetadataListReleaser {
    void operator()(CMetadataList* p) const {
        if (p) p->Release();
    }
};
using MetadataListPtr = std::unique_ptr<CMetadataList, MetadataListReleaser>;

// Finders over a list.
std::string FindPagePropertiesText(const CMetadataList* list);
std::string FindTextNoteText(const CMetadataList* list);
// The audio bytes of the first audio item; null and 0 without one.
const std::uint8_t* FindAudioData(const CMetadataList* list, std::uint32_t* length);
// The nested list of the first nested-list item whose length is above 11.
CMetadataList* FindNestedList(const CMetadataList* list);
// The data of the last media item, or null.
const std::uint8_t* FindMediaData(const CMetadataList* list);
// The data of the first EXIF item, or null.
const std::uint8_t* FindExifItemInList(const CMetadataList* list);
