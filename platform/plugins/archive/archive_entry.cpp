// AM_QELArc.apl: archives through libarchive (reading ZIP, 7-Zip, TAR with
// its compressions and RAR; writing ZIP, 7-Zip and TAR). The entry points are
// the wide-wide forms, exported by their unprefixed names.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/plugins/abi/archive_abi.h"
#include "platform/plugins/abi/certificate_abi.h"
#include "platform/plugins/abi/version_abi.h"
#include "platform/plugins/archive/archive_reader.h"
#include "platform/system/text.h"

#define APL_EXPORT extern "C" __attribute__((visibility("default")))

APL_DEFINE_VERSION_RECORD(APL_VERSION_MAJOR, APL_VERSION_MINOR, APL_VERSION_BUILD, APL_VERSION_REVISION, "QEL Systems",
                          "QEL Archives");
APL_DEFINE_CERTIFICATE_TABLE();

namespace apla {
namespace {

struct Open {
    std::string path;
    Format format = Format::Any;
    std::string passphrase;
    std::vector<Member> members;
    std::vector<apl::AMP_FileInfoW> records;
    std::vector<apl::AMP_FileInfoW> added;
    std::mutex lock;
};

std::mutex g_lock;
std::unordered_set<Open*> g_open;

Open* Lookup(apl::ArchiveHandle h) {
    std::lock_guard<std::mutex> lk(g_lock);
    auto* a = static_cast<Open*>(h);
    return g_open.count(a) ? a : nullptr;
}

std::string Utf8(const char16_t* s) { return s ? sys::Utf16ToUtf8(std::u16string_view(s)) : std::string(); }

template <std::size_t N>
void Put(char16_t (&d)[N], const std::string& utf8) {
    const std::u16string w = sys::TruncateUtf16(sys::Utf8ToUtf16(utf8), N - 1);
    std::memset(d, 0, sizeof d);
    std::memcpy(d, w.data(), w.size() * sizeof(char16_t));
}

apl::AMP_FileInfoW Record(const Member& m, std::size_t index) {
    apl::AMP_FileInfoW r{};
    r.flags = (m.folder ? apl::kMemberFolder : 0u) | (m.link ? apl::kMemberLink : 0u) |
              (m.unsafe ? apl::kMemberUnsafePath : 0u);
    std::string trimmed = m.path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    const std::size_t slash = trimmed.find_last_of("/\\");
    Put(r.name, slash == std::string::npos ? trimmed : trimmed.substr(slash + 1));
    Put(r.path, m.path);
    r.values[apl::kValueSizeLow] = static_cast<std::int32_t>(m.size & 0xFFFFFFFFu);
    r.values[apl::kValueSizeHigh] = static_cast<std::int32_t>(m.size >> 32);
    r.values[apl::kValueTimeLow] = static_cast<std::int32_t>(static_cast<std::uint64_t>(m.modified) & 0xFFFFFFFFu);
    r.values[apl::kValueTimeHigh] = static_cast<std::int32_t>(static_cast<std::uint64_t>(m.modified) >> 32);
    r.value6 = static_cast<std::int32_t>(index);
    return r;
}

int Relist(Open& a) {
    const ReadResult r = ListFile(a.path, a.passphrase, &a.members);
    a.records.clear();
    for (std::size_t i = 0; i < a.members.size(); ++i) a.records.push_back(Record(a.members[i], i));
    return r.code;
}

apl::PlugInInfo g_info{};
std::vector<apl::FormatInfo> g_formats;
std::vector<std::u16string> g_lists;

void BuildInfo() {
    struct F {
        const char* id;
        const char* description;
        const char* shortName;
        const char* extensions;
    };
    const F formats[] = {{"ZIP", "ZIP archive", "zip", "zip"},
                         {"7Z", "7-Zip archive", "7z", "7z"},
                         {"TAR", "Tape archive", "tar", "tar;tgz;tbz;tbz2;txz"},
                         {"RAR", "RAR archive", "rar", "rar"}};
    g_lists.clear();
    for (const F& f : formats) {
        std::u16string list = sys::Utf8ToUtf16(f.extensions);
        for (char16_t& c : list)
            if (c == u';') c = u'\0';
        list.push_back(u'\0');
        list.push_back(u'\0');
        g_lists.push_back(list);
    }
    g_formats.clear();
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        apl::FormatInfo r{};
        r.m_formatId = apl::FourCC(formats[i].id);
        Put(r.m_description, formats[i].description);
        Put(r.m_shortName, formats[i].shortName);
        Put(r.m_code2, formats[i].shortName);
        r.m_extensions = g_lists[i].c_str();
        g_formats.push_back(r);
    }
    Put(g_info.m_name, "QEL Archives");
    g_info.m_formatCount = static_cast<std::int32_t>(g_formats.size());
    g_info.m_formats = g_formats.data();
}

const char* ErrorText(std::int32_t code) {
    switch (code) {
        case 0: return "No error";
        case apl::kAmErrBadArgument: return "A missing or inconsistent argument";
        case apl::kAmErrNotArchive: return "Not an archive this plug-in reads";
        case apl::kAmErrCorrupt: return "The archive is damaged";
        case apl::kAmErrNoMember: return "No such member";
        case apl::kAmErrUnsafePath: return "The member would be written outside its folder";
        case apl::kAmErrWrite: return "A file could not be written";
        case apl::kAmErrReadOnly: return "This archive format cannot be written";
        case apl::kAmErrCancelled: return "Cancelled";
        case apl::kAmErrPassword: return "The archive is encrypted and the password is missing or wrong";
        case apl::kAmErrTooLarge: return "The archive is beyond the plug-in's limits";
        default: return "Unknown error";
    }
}

Open* Register(std::unique_ptr<Open> a) {
    std::lock_guard<std::mutex> lk(g_lock);
    Open* raw = a.release();
    g_open.insert(raw);
    return raw;
}

}  // namespace

// ---- entry-point bodies ---------------------------------------------------------------------------

std::int32_t OpenArchive(const apl::AMP_OpenRequest* request, apl::ArchiveHandle* handle) {
    if (!request || !request->path || !handle) return apl::kAmErrBadArgument;
    auto a = std::make_unique<Open>();
    a->path = Utf8(request->path);
    a->format = FormatOfName(a->path);
    int code = Relist(*a);
    bool encrypted = false;
    for (const Member& m : a->members) encrypted = encrypted || m.encrypted;
    if (code == 0 && encrypted && request->question) {
        char16_t answer[128] = {};
        if (request->question(request->questionContext, apl::kQuestionPassword, u"Password", 128, answer) != 0)
            return apl::kAmErrPassword;
        answer[127] = 0;
        a->passphrase = Utf8(answer);
    }
    if (code != 0) return code;
    *handle = Register(std::move(a));
    return 0;
}

std::int32_t CreateArchive(const apl::AMP_CreateRequest* request, apl::ArchiveHandle* handle) {
    if (!request || !request->path || !handle) return apl::kAmErrBadArgument;
    auto a = std::make_unique<Open>();
    a->path = Utf8(request->path);
    a->format = FormatOfName(a->path);
    if (request->format == static_cast<std::int32_t>(apl::FourCC("ZIP"))) a->format = Format::Zip;
    if (request->format == static_cast<std::int32_t>(apl::FourCC("7Z"))) a->format = Format::SevenZip;
    if (request->format == static_cast<std::int32_t>(apl::FourCC("TAR"))) a->format = Format::Tar;
    // A new, empty archive replaces whatever was there.
    if (const int r = RewriteArchive(a->path + ".new", a->format, "", nullptr, {}, {}); r != 0) return r;
    if (std::rename((a->path + ".new").c_str(), a->path.c_str()) != 0) return apl::kAmErrWrite;
    *handle = Register(std::move(a));
    return 0;
}

std::int32_t CloseArchive(apl::ArchiveHandle handle, void*) {
    Open* a = Lookup(handle);
    if (!a) return apl::kAmErrBadArgument;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        g_open.erase(a);
    }
    delete a;
    return 0;
}

std::int32_t GetArchiveInfo(apl::ArchiveHandle handle, apl::AMP_ListingW* listing) {
    Open* a = Lookup(handle);
    if (!a || !listing) return apl::kAmErrBadArgument;
    std::lock_guard<std::mutex> lk(a->lock);
    listing->value = 0;
    listing->count = static_cast<std::int32_t>(a->records.size());
    listing->items = a->records.empty() ? nullptr : a->records.data();
    return 0;
}

std::int32_t FileDecode(apl::ArchiveHandle handle, apl::AMP_FileInfoW* member, const apl::AMP_ExtractTarget* target) {
    Open* a = Lookup(handle);
    if (!a || !member || !target || !target->path) return apl::kAmErrBadArgument;
    std::lock_guard<std::mutex> lk(a->lock);
    const auto index = static_cast<std::size_t>(member->value6);
    if (member->value6 < 0 || index >= a->members.size()) return apl::kAmErrNoMember;
    // The listing is the truth: a record whose path was changed does not
    // redirect where the member goes.
    if (a->members[index].unsafe || a->members[index].link) return apl::kAmErrUnsafePath;
    return ExtractMember(a->path, a->passphrase, index, Utf8(target->path), nullptr);
}

std::int32_t AddFiles(apl::ArchiveHandle handle, void*, const apl::AMP_AddRequest* request, apl::AMP_FileInfoW** results) {
    Open* a = Lookup(handle);
    if (!a || !request || !request->sources || !request->names) return apl::kAmErrBadArgument;
    std::lock_guard<std::mutex> lk(a->lock);
    std::vector<std::string> sources, names;
    for (std::size_t i = 0; request->sources[i] && request->names[i]; ++i) {
        sources.push_back(Utf8(request->sources[i]));
        names.push_back(Utf8(request->names[i]));
    }
    const int r = RewriteArchive(a->path, a->format, a->passphrase, [](std::size_t, std::string*) { return true; },
                                 sources, names);
    if (r != 0) return r;
    Relist(*a);
    a->added.clear();
    for (const std::string& n : names) {
        Member m;
        m.path = n;
        a->added.push_back(Record(m, a->members.size()));
    }
    if (results) *results = a->added.empty() ? nullptr : a->added.data();
    return 0;
}

std::int32_t RenameFiles(apl::ArchiveHandle handle, const apl::AMP_RenameRequest* request) {
    Open* a = Lookup(handle);
    if (!a || !request || (request->count > 0 && (!request->items || !request->newNames))) return apl::kAmErrBadArgument;
    std::lock_guard<std::mutex> lk(a->lock);
    std::vector<std::string> newNames;
    for (const char16_t* p = request->newNames; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
        newNames.push_back(Utf8(p));
    if (static_cast<int>(newNames.size()) < request->count) return apl::kAmErrBadArgument;
    std::vector<std::pair<std::size_t, std::string>> renames;
    for (int i = 0; i < request->count; ++i) {
        if (!request->items[i] || !IsSafeMemberPath(newNames[static_cast<std::size_t>(i)])) return apl::kAmErrUnsafePath;
        renames.emplace_back(static_cast<std::size_t>(request->items[i]->value6), newNames[static_cast<std::size_t>(i)]);
    }
    const int r = RewriteArchive(a->path, a->format, a->passphrase, [&](std::size_t index, std::string* path) {
        for (const auto& [i, name] : renames)
            if (i == index) *path = name;
        return true;
    }, {}, {});
    if (r == 0) Relist(*a);
    return r;
}

std::int32_t DeleteFiles(apl::ArchiveHandle handle, const apl::AMP_DeleteRequest* request) {
    Open* a = Lookup(handle);
    if (!a || !request || (request->count > 0 && !request->items)) return apl::kAmErrBadArgument;
    std::lock_guard<std::mutex> lk(a->lock);
    std::unordered_set<std::size_t> dropped;
    for (int i = 0; i < request->count; ++i)
        if (request->items[i]) dropped.insert(static_cast<std::size_t>(request->items[i]->value6));
    const int r = RewriteArchive(a->path, a->format, a->passphrase,
                                 [&](std::size_t index, std::string*) { return dropped.count(index) == 0; }, {}, {});
    if (r == 0) Relist(*a);
    return r;
}

std::int32_t GetPlugInInfo(const apl::PlugInInfo** info) {
    static std::once_flag once;
    std::call_once(once, BuildInfo);
    if (!info) return apl::kAmErrBadArgument;
    *info = &g_info;
    return 0;
}

std::int32_t GetError(std::int32_t code, char16_t* text, std::int32_t capacity) {
    if (!text || capacity <= 0) return apl::kAmErrBadArgument;
    const std::u16string w = sys::TruncateUtf16(sys::Utf8ToUtf16(ErrorText(code)), static_cast<std::size_t>(capacity - 1));
    std::memcpy(text, w.data(), w.size() * sizeof(char16_t));
    text[w.size()] = 0;
    return 0;
}

}  // namespace apla

using namespace apla;

APL_EXPORT std::int32_t AM_Init(const apl::HostInfo*) { return 0; }
APL_EXPORT std::int32_t AM_Free() { return 0; }
APL_EXPORT std::int32_t AM_GetPlugInInfo(const apl::PlugInInfo** i) { return apla::GetPlugInInfo(i); }
APL_EXPORT std::int32_t AM_GetError(std::int32_t c, char16_t* t, std::int32_t n) { return apla::GetError(c, t, n); }
APL_EXPORT std::int32_t AM_OpenArchive(const apl::AMP_OpenRequest* r, apl::ArchiveHandle* h) { return apla::OpenArchive(r, h); }
APL_EXPORT std::int32_t AM_CloseArchive(apl::ArchiveHandle h, void* x) { return apla::CloseArchive(h, x); }
APL_EXPORT std::int32_t AM_GetArchiveInfo(apl::ArchiveHandle h, apl::AMP_ListingW* l) { return apla::GetArchiveInfo(h, l); }
APL_EXPORT std::int32_t AM_FileDecode(apl::ArchiveHandle h, apl::AMP_FileInfoW* m, const apl::AMP_ExtractTarget* t) { return apla::FileDecode(h, m, t); }
APL_EXPORT std::int32_t AM_CreateArchive(const apl::AMP_CreateRequest* r, apl::ArchiveHandle* h) { return apla::CreateArchive(r, h); }
APL_EXPORT std::int32_t AM_AddFiles(apl::ArchiveHandle h, void* p, const apl::AMP_AddRequest* r, apl::AMP_FileInfoW** o) { return apla::AddFiles(h, p, r, o); }
APL_EXPORT std::int32_t AM_RenameFiles(apl::ArchiveHandle h, const apl::AMP_RenameRequest* r) { return apla::RenameFiles(h, r); }
APL_EXPORT std::int32_t AM_DeleteFiles(apl::ArchiveHandle h, const apl::AMP_DeleteRequest* r) { return apla::DeleteFiles(h, r); }
