#include "plugins/plugin_certification.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/plugins/abi/certificate_abi.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"
#include "plugins/certification/certificate_table.h"
#include "plugins/plug_in.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_registry.h"
#include "plugins/plugin_text.h"

namespace {

const PlugInPublicKey kBuildKey =
#include "plugin_public_key.inc"
    ;

// Resource strings of the warning about a valid certificate that says "Uncertified".
constexpr unsigned kUncertifiedCaption = 6737;
constexpr unsigned kUncertifiedText = 6740;

}  // namespace

const PlugInPublicKey& PlugInPublicKeyRecord() { return kBuildKey; }

PlugInCertificateReader::PlugInCertificateReader(const PlugInPublicKey& k) : tag(apl::kCertificateTag), key(k) {}

PlugInCertificateReader* MakeCertificateReader(const PlugInPublicKey& key) { return new PlugInCertificateReader(key); }

void DeleteCertificateReader(PlugInCertificateReader* reader) { delete reader; }

int LoadPlugInCertificate(const PlugInCertificateReader* reader, const std::string& path, CertificateHolder& holder) {
    if (!reader) return 2;
    std::vector<CertificateEntry> entries;
    if (const int r = ReadCertificateEntries(path, apl::kCertTypePkcsSignedData, &entries); r != 0) return r;
    const CertificateEntry* found = nullptr;
    for (const CertificateEntry& e : entries) {
        if (e.data.size() < 16) continue;
        std::uint64_t tag;
        std::memcpy(&tag, e.data.data() + 8, sizeof tag);
        if (tag == reader->tag) {
            found = &e;
            break;
        }
    }
    if (!found) return 8;
    std::vector<std::uint8_t> plain;
    if (UnsealData(reader->key, found->data.data() + 16, found->data.size() - 16, &plain) != 0) return 2;
    // At most one byte fewer than were unsealed, up to the first zero byte.
    std::size_t length = plain.empty() ? 0 : plain.size() - 1;
    const auto zero = std::find(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length), 0);
    length = static_cast<std::size_t>(zero - plain.begin());
    const std::string text(reinterpret_cast<const char*>(plain.data()), length);
    return ParseCertificate(holder, text) ? 0 : 14;
}

int CheckPlugInDigest(const QELPIC* certificate, const std::string& path) {
    std::uint32_t crc = 0, count = 0;
    if (const int r = ComputePlugInDigest(path, &crc, &count); r != 0) return r;
    const std::string* value = GetHashValue(certificate);
    if (!value) return 6;
    // Up to eight hexadecimal digits, either case; no digits read as 0.
    std::size_t i = 0;
    while (i < value->size() && std::isspace(static_cast<unsigned char>((*value)[i]))) ++i;
    std::uint32_t stated = 0;
    for (int n = 0; n < 8 && i < value->size() && std::isxdigit(static_cast<unsigned char>((*value)[i])); ++n, ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>((*value)[i])));
        stated = stated * 16u + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    if (stated != crc) return 6;
    if (static_cast<std::uint32_t>(GetBytesHashed(certificate)) != count) return 7;
    return 0;
}

bool CExceptionList::Load() {
    m_names.clear();
    PlugInRegKey key(kPlugInSettingsKey, false);
    std::vector<std::uint8_t> sealed;
    if (!key.IsOpen() || !key.Query("EL", &sealed) || sealed.empty()) return false;
    std::vector<std::uint8_t> plain;
    if (UnsealData(m_key, sealed.data(), sealed.size(), &plain) != 0) return false;
    if (plain.size() >= 2) {
        std::size_t at = 0;
        while (at < plain.size()) {
            const auto end = std::find(plain.begin() + static_cast<std::ptrdiff_t>(at), plain.end(), 0);
            const std::string name(plain.begin() + static_cast<std::ptrdiff_t>(at), end);
            if (name.empty()) break;
            m_names.push_back(name);
            at = static_cast<std::size_t>(end - plain.begin()) + 1;
        }
    }
    return true;
}

bool CExceptionList::Contains(const std::string& path) const {
    const std::string name = plugtext::FileNameOf(path);
    for (const std::string& n : m_names)
        if (sys::EqualsNoCase(n, name)) return true;
    return false;
}

bool GetFileSignerName(const std::string&, std::string*) { return false; }

void ReadSigner(PlugIn* plugIn) {
    if (!plugIn || plugIn->m_signerRead) return;
    std::string name;
    if (GetFileSignerName(plugIn->m_path, &name)) plugIn->m_signer = name.substr(0, 199);
    plugIn->m_signerRead = 1;
}

void CertificateCheckContext::Set(std::int32_t kind, PlugIn* plugIn) {
    const int i = CPlugInManager::KindIndex(kind);
    if (i >= 0) objects[i] = plugIn;
}

const char* CertificationStatusText(std::uint32_t flags) {
    if (flags & kCertStatusUncertified) return "Uncertified";
    if (flags & kCertStatusCertified) return "Certified";
    if (flags & kCertStatusThirdParty) return "CertifiedThirdParty";
    return "";
}

void SetCertificationStatus(CertificateCheckContext& context, std::uint32_t flags, const std::string* publisher) {
    for (PlugIn* p : context.objects) {
        if (!p) continue;
        p->m_certification = CertificationStatusText(flags);
        if (publisher) p->m_publisher = publisher->substr(0, 199);
    }
}

std::int32_t ValidatePlugInCertificate(CertificateCheckContext& context) {
    const QELPIC* c = context.certificate.get();
    const std::string* certified = GetCertifiedFileName(c);
    if (!certified || !sys::EqualsNoCase(plugtext::FileNameOf(context.path), *certified)) return 4;
    const std::int32_t mask = GetCertifiedKinds(c);
    for (std::size_t i = 0; i < CPlugInManager::kKindOrder.size(); ++i)
        if (context.objects[i] && !(mask & CPlugInManager::kKindOrder[i])) return 4;
    const std::string* word = GetCertificationWord(c);
    if (!word || (*word != "Certified" && *word != "Uncertified" && *word != "CertifiedThirdParty")) return 4;
    if (!context.digestCheck || context.digestCheck(c, context.path) != 0) return 4;
    return 2;
}

bool CheckPlugInCertificate(CertificateCheckContext& context, std::uint32_t* flags) {
    CPlugInManager& manager = PlugInManager();
    CertificateHolder certificate = NewCertificateDocument();
    std::uint32_t validity;
    bool failed;
    if (LoadPlugInCertificate(manager.certificateReader, context.path, certificate) != 0) {
        sys::DebugOutString("Plug-in certificate could not be loaded: ");
        sys::DebugOutString(context.path);
        validity = kCertInvalid;
        failed = true;
    } else {
        context.certificate = std::move(certificate);
        context.digestCheck = CheckPlugInDigest;
        const std::int32_t result = ValidatePlugInCertificate(context);
        if (result == 2) {
            const std::string* word = GetCertificationWord(context.certificate.get());
            const bool askAboutWord = word && *word == "Uncertified";
            if (askAboutWord && manager.askUser && manager.askUser(kUncertifiedCaption, kUncertifiedText)) {
                validity = kCertInvalid;
                failed = true;
            } else {
                validity = kCertValid;
                failed = false;
            }
        } else {
            sys::DebugOutString("Plug-in certificate validation failed: ");
            sys::DebugOutString(context.path);
            validity = static_cast<std::uint32_t>(result);
            failed = true;
        }
    }
    // A file whose certificate does not hold for it is shown as uncertified,
    // whatever word the certificate carries.
    std::uint32_t status = kCertStatusUncertified;
    if (const std::string* word = GetCertificationWord(context.certificate.get()); word && !failed) {
        if (sys::EqualsNoCase(*word, "Certified")) status = kCertStatusCertified;
        else if (sys::EqualsNoCase(*word, "CertifiedThirdParty")) status = kCertStatusThirdParty;
    }
    if (flags) *flags = validity | status;
    return failed;
}
