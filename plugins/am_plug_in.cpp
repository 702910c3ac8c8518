#include "plugins/am_plug_in.h"

#include <cstring>
#include <memory>
#include <vector>

#include "plugins/format_records.h"
#include "plugins/plugin_text.h"

namespace {

using E = apl::ArchiveEntry;
constexpr int I(E e) { return static_cast<int>(e); }
constexpr const char16_t* kRefusedStepwiseName = u"SEF Encoder/Decoder";
constexpr int kMaxMembers = 1 << 20;

// Call-back adapters handed to narrow and W plug-ins in place of the caller's
// wide call-backs; their context is the plug-in's saved pair.
std::int32_t QuestionAdapter(void* context, std::int32_t kind, const char* input, std::int32_t capacity,
                             char* answer) {
    const auto* pair = static_cast<const AM_PlugIn::QuestionPair*>(context);
    if (!pair || !pair->callback) return 0;
    const std::u16string wideInput = plugtext::ToWide(input);
    std::vector<char16_t> wideAnswer(static_cast<std::size_t>(capacity > 0 ? capacity : 1), u'\0');
    const std::int32_t r = pair->callback(pair->context, kind, wideInput.c_str(), capacity, wideAnswer.data());
    if (r == 0 && answer && capacity > 0) {
        wideAnswer.back() = u'\0';
        std::memset(answer, 0, static_cast<std::size_t>(capacity));
        plugtext::CopyFixed(answer, static_cast<std::size_t>(capacity), plugtext::ToNarrow(wideAnswer.data()));
    }
    return r;
}

std::int32_t ProgressAdapter(void* context, std::int32_t a, std::int32_t b, std::int32_t c, const char* text) {
    const auto* pair = static_cast<const AM_PlugIn::ProgressPair*>(context);
    if (!pair || !pair->callback) return 0;
    const std::u16string wide = plugtext::ToWide(text);
    return pair->callback(pair->context, a, b, c, wide.c_str());
}

// A null-terminated array of narrow copies of wide texts.
struct NarrowTexts {
    explicit NarrowTexts(const char16_t* const* wide) {
        for (std::size_t i = 0; wide && wide[i]; ++i) texts.push_back(plugtext::ToNarrow(wide[i]));
        for (const std::string& t : texts) pointers.push_back(t.c_str());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

// Narrow copies of the members of a rename or delete request.
struct NarrowMembers {
    NarrowMembers(std::int32_t count, apl::AMP_FileInfoW* const* items) {
        const int n = items && count > 0 ? count : 0;
        records.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            if (items[i]) AM_PlugIn::ToNarrow(*items[i], &records[static_cast<std::size_t>(i)]);
            pointers.push_back(&records[static_cast<std::size_t>(i)]);
        }
    }
    std::vector<apl::AMP_FileInfoA> records;
    std::vector<apl::AMP_FileInfoA*> pointers;
};

struct NarrowTarget {
    explicit NarrowTarget(const apl::AMP_ExtractTarget* t) {
        if (!t) return;
        target.value = t->value;
        path = plugtext::ToNarrow(t->path);
        target.path = t->path ? path.c_str() : nullptr;
        std::memcpy(target.extra, t->extra, sizeof target.extra);
    }
    apl::AMP_ExtractTargetA target{};
    std::string path;
};

}  // namespace

// ---- ArchiveInfo ---------------------------------------------------------------------------

void ArchiveInfo::Clear() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

void ArchiveInfo::Release() {
    delete[] converted;
    converted = nullptr;
    convertedCount = 0;
}

apl::AMP_FileInfoW* ArchiveInfo::GetItem(int index) {
    if (!isNarrow) return index >= 0 && index < wideCount && wideItems ? &wideItems[index] : nullptr;
    if (index < 0 || index >= narrowCount || !narrowItems || narrowCount > kMaxMembers) return nullptr;
    if (!converted || convertedCount != narrowCount) {
        Release();
        converted = new apl::AMP_FileInfoW[static_cast<std::size_t>(narrowCount)]{};
        convertedCount = narrowCount;
    }
    AM_PlugIn::ToWide(narrowItems[index], &converted[index]);
    return &converted[index];
}

// ---- member records ------------------------------------------------------------------------

void AM_PlugIn::CopyFileInfo(const apl::AMP_FileInfoW& from, apl::AMP_FileInfoW* to) {
    to->flags = from.flags;
    plugtext::CopyFixed(to->name, 40, plugtext::FromFixed(from.name, 40));
    std::memcpy(to->values, from.values, sizeof to->values);
    plugtext::CopyFixed(to->path, 260, plugtext::FromFixed(from.path, 260));
    to->value6 = from.value6;
    plugtext::CopyFixed(to->typeText, 40, plugtext::FromFixed(from.typeText, 40));
}

void AM_PlugIn::ToNarrow(const apl::AMP_FileInfoW& from, apl::AMP_FileInfoA* to) {
    to->flags = from.flags;
    plugtext::CopyFixed(to->name, 40, plugtext::ToNarrow(plugtext::FromFixed(from.name, 40)));
    std::memcpy(to->values, from.values, sizeof to->values);
    plugtext::CopyFixed(to->path, 260, plugtext::ToNarrow(plugtext::FromFixed(from.path, 260)));
    to->value6 = from.value6;
    plugtext::CopyFixed(to->typeText, 40, plugtext::ToNarrow(plugtext::FromFixed(from.typeText, 40)));
}

void AM_PlugIn::ToWide(const apl::AMP_FileInfoA& from, apl::AMP_FileInfoW* to) {
    to->flags = from.flags;
    plugtext::CopyFixed(to->name, 40, RecordName(from.name, 40));
    std::memcpy(to->values, from.values, sizeof to->values);
    plugtext::CopyFixed(to->path, 260, RecordName(from.path, 260));
    to->value6 = from.value6;
    plugtext::CopyFixed(to->typeText, 40, RecordName(from.typeText, 40));
}

// ---- the plug-in ------------------------------------------------------------------------------

AM_PlugIn::AM_PlugIn()
    : TablePlugIn(apl::kArchiveEntryNames, I(E::Count), Codes{kAmUnavailable, kAmMissingEntry, kAmFault},
                  Common{I(E::Init), I(E::Free), I(E::GetPlugInInfo), I(E::GetError), I(E::ShowPlugInDialog),
                         I(E::Help), I(E::ErrorHandler)}) {}

AM_PlugIn::~AM_PlugIn() { Destroy(); }

bool AM_PlugIn::RequiredPresent() const {
    for (E e : {E::Init, E::GetPlugInInfo, E::OpenArchive, E::CloseArchive, E::GetArchiveInfo, E::FileDecode})
        if (!Present(I(e))) return false;
    return true;
}

bool AM_PlugIn::WideNote() const {
    return (m_wideSlot[I(E::Init)] || m_wideWide[I(E::Init)]) &&
           (m_wideSlot[I(E::GetPlugInInfo)] || m_wideWide[I(E::GetPlugInInfo)]);
}

std::int32_t AM_PlugIn::Describe() {
    auto* info = new apl::PlugInInfo{};
    std::int32_t r;
    if (auto wide = Slot<apl::PfnGetPlugInInfoW>(m_wideSlot, E::GetPlugInInfo)) {
        const apl::PlugInInfo* src = nullptr;
        r = Guard([&] { return wide(&src); });
        if (r == 0 && !CopyInfoRecord<apl::AMP_FormatInfoS, apl::FormatInfo>(src, info, CopyFormatRecord))
            r = kAmMissingEntry;
    } else if (auto narrow = Slot<apl::PfnGetPlugInInfoA>(m_narrow, E::GetPlugInInfo)) {
        const apl::PlugInInfoA* src = nullptr;
        r = Guard([&] { return narrow(&src); });
        if (r == 0 && !CopyInfoRecord<apl::AMP_FormatInfoS, apl::FormatInfoA>(src, info, ConvertFormatRecord))
            r = kAmMissingEntry;
    } else {
        r = kAmMissingEntry;
    }
    if (r != 0) {
        FreeRecord(info);
        return r;
    }
    m_info.Publish(info);
    return 0;
}

void AM_PlugIn::FreeRecord(apl::PlugInInfo* info) {
    if (!info) return;
    auto* formats = static_cast<apl::AMP_FormatInfoS*>(info->m_formats);
    for (int i = 0; formats && i < info->m_formatCount; ++i) FreeFormatRecord(&formats[i]);
    delete[] formats;
    delete info;
}

bool AM_PlugIn::SameRecord(const apl::PlugInInfo& a, const apl::PlugInInfo& b) {
    if (!SameInfoHeader(a, b)) return false;
    const auto* fa = static_cast<const apl::AMP_FormatInfoS*>(a.m_formats);
    const auto* fb = static_cast<const apl::AMP_FormatInfoS*>(b.m_formats);
    for (int i = 0; i < a.m_formatCount; ++i)
        if (!SameFormatRecord(fa[i], fb[i])) return false;
    return true;
}

void AM_PlugIn::FreeInfo() { m_info.Retire(); }

std::u16string AM_PlugIn::NameOfRecord(const void* record, bool wide) const {
    if (wide) return RecordName(static_cast<const apl::PlugInInfo*>(record)->m_name, 40);
    return RecordName(static_cast<const apl::PlugInInfoA*>(record)->m_name, 40);
}

const apl::AMP_FormatInfoS* AM_PlugIn::GetFormat(int index) const {
    const apl::PlugInInfo* info = m_info.Get();
    if (!info || index < 0 || index >= info->m_formatCount) return nullptr;
    return static_cast<const apl::AMP_FormatInfoS*>(info->m_formats) + index;
}

std::u16string AM_PlugIn::FormatShortName(int index) const {
    const apl::AMP_FormatInfoS* f = GetFormat(index);
    return f ? plugtext::FromFixed(f->m_shortName, 8) : std::u16string();
}

// ---- operations ----------------------------------------------------------------------------------

std::int32_t AM_PlugIn::OpenArchive(const apl::AMP_OpenRequest* request, apl::ArchiveHandle* archive) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto ww = Slot<apl::PfnOpenArchiveWW>(m_wideWide, E::OpenArchive))
        return Guard([&] { return ww(request, archive); });
    apl::AMP_OpenRequestW w{};
    if (request) {
        w.value = request->value;
        w.path = request->path;
        m_question = QuestionPair{request->question, request->questionContext};
    }
    w.question = QuestionAdapter;
    w.questionContext = &m_question;
    if (auto fn = Slot<apl::PfnOpenArchiveW>(m_wideSlot, E::OpenArchive)) return Guard([&] { return fn(&w, archive); });
    auto narrow = Slot<apl::PfnOpenArchiveA>(m_narrow, E::OpenArchive);
    if (!narrow) return kAmMissingEntry;
    const std::string path = plugtext::ToNarrow(w.path);
    const apl::AMP_OpenRequestA a{w.value, w.path ? path.c_str() : nullptr, w.question, w.questionContext};
    return Guard([&] { return narrow(&a, archive); });
}

std::int32_t AM_PlugIn::CreateArchive(const apl::AMP_CreateRequest* request, apl::ArchiveHandle* archive) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto ww = Slot<apl::PfnCreateArchiveWW>(m_wideWide, E::CreateArchive))
        return Guard([&] { return ww(request, archive); });
    apl::AMP_CreateRequestW w{};
    if (request) {
        w.value = request->value;
        w.path = request->path;
        w.format = request->format;
        m_question = QuestionPair{request->question, request->questionContext};
    }
    w.question = QuestionAdapter;
    w.questionContext = &m_question;
    if (auto fn = Slot<apl::PfnCreateArchiveW>(m_wideSlot, E::CreateArchive))
        return Guard([&] { return fn(&w, archive); });
    auto narrow = Slot<apl::PfnCreateArchiveA>(m_narrow, E::CreateArchive);
    if (!narrow) return kAmMissingEntry;
    const std::string path = plugtext::ToNarrow(w.path);
    const apl::AMP_CreateRequestA a{w.value, w.path ? path.c_str() : nullptr, w.format, w.question, w.questionContext};
    return Guard([&] { return narrow(&a, archive); });
}

std::int32_t AM_PlugIn::CloseArchive(apl::ArchiveHandle archive, void* extra) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto fn = Slot<apl::PfnCloseArchive>(m_wideSlot, E::CloseArchive);
    if (!fn) fn = Slot<apl::PfnCloseArchive>(m_narrow, E::CloseArchive);
    if (!fn) return kAmMissingEntry;
    return Guard([&] { return fn(archive, extra); });
}

std::int32_t AM_PlugIn::GetArchiveInfo(apl::ArchiveHandle archive, ArchiveInfo* listing) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (!listing) return kAmMissingEntry;
    if (auto ww = Slot<apl::PfnGetArchiveInfoWW>(m_wideWide, E::GetArchiveInfo)) {
        listing->isNarrow = 0;
        return Guard([&] { return ww(archive, reinterpret_cast<apl::AMP_ListingW*>(&listing->wideValue)); });
    }
    auto fn = Slot<apl::PfnGetArchiveInfoA>(m_wideSlot, E::GetArchiveInfo);
    if (!fn) fn = Slot<apl::PfnGetArchiveInfoA>(m_narrow, E::GetArchiveInfo);
    if (!fn) return kAmMissingEntry;
    listing->isNarrow = 1;
    return Guard([&] { return fn(archive, reinterpret_cast<apl::AMP_ListingA*>(&listing->narrowValue)); });
}

std::int32_t AM_PlugIn::FileDecode(apl::ArchiveHandle archive, apl::AMP_FileInfoW* member,
                                   const apl::AMP_ExtractTarget* target) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto ww = Slot<apl::PfnFileDecodeWW>(m_wideWide, E::FileDecode))
        return Guard([&] { return ww(archive, member, target); });
    auto fn = Slot<apl::PfnFileDecodeA>(m_wideSlot, E::FileDecode);
    if (!fn) fn = Slot<apl::PfnFileDecodeA>(m_narrow, E::FileDecode);
    if (!fn) return kAmMissingEntry;
    apl::AMP_FileInfoA a{};
    if (member) ToNarrow(*member, &a);
    NarrowTarget t(target);
    const std::int32_t r = Guard([&] { return fn(archive, member ? &a : nullptr, target ? &t.target : nullptr); });
    if (member) ToWide(a, member);
    return r;
}

std::int32_t AM_PlugIn::FileDecodeStart(apl::ArchiveHandle archive, void* record, apl::AMP_FileInfoW* member,
                                        const apl::AMP_ExtractTarget* target) {
    // This plug-in's stepwise decoding is never used.
    const apl::PlugInInfo* info = m_info.Get();
    if (info && plugtext::FromFixed(info->m_name, 40) == kRefusedStepwiseName) return kAmRefused;
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto ww = Slot<apl::PfnFileDecodeStartWW>(m_wideWide, E::FileDecodeStart))
        return Guard([&] { return ww(archive, record, member, target); });
    auto fn = Slot<apl::PfnFileDecodeStartA>(m_wideSlot, E::FileDecodeStart);
    if (!fn) fn = Slot<apl::PfnFileDecodeStartA>(m_narrow, E::FileDecodeStart);
    if (!fn) return kAmMissingEntry;
    apl::AMP_FileInfoA a{};
    if (member) ToNarrow(*member, &a);
    NarrowTarget t(target);
    const std::int32_t r =
        Guard([&] { return fn(archive, record, member ? &a : nullptr, target ? &t.target : nullptr); });
    if (member) ToWide(a, member);
    return r;
}

std::int32_t AM_PlugIn::FileDecodeStep(void* a, void* b) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto fn = Slot<apl::PfnFileDecodeStep>(m_wideSlot, E::FileDecodeStep);
    if (!fn) fn = Slot<apl::PfnFileDecodeStep>(m_narrow, E::FileDecodeStep);
    if (!fn) return kAmMissingEntry;
    return Guard([&] { return fn(a, b); });
}

std::int32_t AM_PlugIn::FileDecodeStop(void* a) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    auto fn = Slot<apl::PfnFileDecodeStop>(m_wideSlot, E::FileDecodeStop);
    if (!fn) fn = Slot<apl::PfnFileDecodeStop>(m_narrow, E::FileDecodeStop);
    if (!fn) return kAmMissingEntry;
    return Guard([&] { return fn(a); });
}

std::int32_t AM_PlugIn::AddFiles(apl::ArchiveHandle archive, void* params, const apl::AMP_AddRequest* request,
                                 ArchiveAddResult* result) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto ww = Slot<apl::PfnAddFilesWW>(m_wideWide, E::AddFiles)) {
        apl::AMP_FileInfoW* items = nullptr;
        const std::int32_t r = Guard([&] { return ww(archive, params, request, &items); });
        if (result) *result = ArchiveAddResult{items, 0};
        return r;
    }
    auto fn = Slot<apl::PfnAddFilesA>(m_wideSlot, E::AddFiles);
    if (!fn) fn = Slot<apl::PfnAddFilesA>(m_narrow, E::AddFiles);
    if (!fn) return kAmMissingEntry;
    NarrowTexts sources(request ? request->sources : nullptr);
    NarrowTexts names(request ? request->names : nullptr);
    if (request) m_progress = ProgressPair{request->progress, request->progressContext};
    const apl::AMP_AddRequestA a{request ? request->value : 0, sources.pointers.data(), names.pointers.data(),
                                 ProgressAdapter, &m_progress};
    apl::AMP_FileInfoA* items = nullptr;
    const std::int32_t r = Guard([&] { return fn(archive, params, &a, &items); });
    // One host-made record per source path, converted from the plug-in's when it set any.
    const std::size_t n = sources.texts.size();
    auto* made = new apl::AMP_FileInfoW[n ? n : 1]{};
    for (std::size_t i = 0; items && i < n; ++i) ToWide(items[i], &made[i]);
    if (result)
        *result = ArchiveAddResult{made, 1};
    else
        delete[] made;
    return r;
}

std::int32_t AM_PlugIn::RenameFiles(apl::ArchiveHandle archive, const apl::AMP_RenameRequest* request) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto ww = Slot<apl::PfnRenameFilesWW>(m_wideWide, E::RenameFiles))
        return Guard([&] { return ww(archive, request); });
    auto fn = Slot<apl::PfnRenameFilesA>(m_wideSlot, E::RenameFiles);
    if (!fn) fn = Slot<apl::PfnRenameFilesA>(m_narrow, E::RenameFiles);
    if (!fn) return kAmMissingEntry;
    NarrowMembers members(request ? request->count : 0, request ? request->items : nullptr);
    char* names = plugtext::WideMultiStringToAnsi(request ? request->newNames : nullptr);
    if (request) m_progress = ProgressPair{request->progress, request->progressContext};
    const apl::AMP_RenameRequestA a{request ? request->value : 0, static_cast<std::int32_t>(members.records.size()),
                                    members.pointers.data(), names, ProgressAdapter, &m_progress};
    const std::int32_t r = Guard([&] { return fn(archive, &a); });
    plugtext::FreeText(names);
    return r;
}

std::int32_t AM_PlugIn::DeleteFiles(apl::ArchiveHandle archive, const apl::AMP_DeleteRequest* request) {
    if (const std::int32_t r = Ready(); r != 0) return r;
    if (auto ww = Slot<apl::PfnDeleteFilesWW>(m_wideWide, E::DeleteFiles))
        return Guard([&] { return ww(archive, request); });
    auto fn = Slot<apl::PfnDeleteFilesA>(m_wideSlot, E::DeleteFiles);
    if (!fn) fn = Slot<apl::PfnDeleteFilesA>(m_narrow, E::DeleteFiles);
    if (!fn) return kAmMissingEntry;
    NarrowMembers members(request ? request->count : 0, request ? request->items : nullptr);
    if (request) m_progress = ProgressPair{request->progress, request->progressContext};
    const apl::AMP_DeleteRequestA a{request ? request->value : 0, static_cast<std::int32_t>(members.records.size()),
                                    members.pointers.data(), ProgressAdapter, &m_progress};
    return Guard([&] { return fn(archive, &a); });
}

std::int32_t AM_PlugIn::GetDefaultAddParams(std::int32_t value, void* a, void* b) {
    return CallWide<apl::PfnGetDefaultAddParams>(I(E::GetDefaultAddParams), value, a, b);
}
