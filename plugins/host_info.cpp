#include "plugins/host_info.h"

#include <cstring>
#include <mutex>
#include <random>
#include <string_view>

#include "plugins/plugin_text.h"

namespace {

std::mutex g_proofLock;
std::string g_proofText;

std::uint8_t RandomByte() {
    thread_local std::minstd_rand engine{std::random_device{}()};
    return static_cast<std::uint8_t>(engine() & 0xFF);
}

}  // namespace

namespace {

constexpr std::uint32_t kProofSeed = 0x51454C31;  // "1LEQ"

// The keyed checksum of a narrow text: 0 for an empty text or one of more
// than 80 characters.
std::uint32_t ProofChecksum(std::string_view text, std::uint32_t seed) {
    if (text.empty() || text.size() > 80) return 0;
    std::uint32_t h = 2166136261u ^ seed;
    for (char c : text) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return h;
}

}  // namespace

std::uint32_t HostProof(const char* text) {
    std::string company;
    {
        std::lock_guard<std::mutex> lk(g_proofLock);
        company = g_proofText;
    }
    const std::uint32_t key = ProofChecksum(company, kProofSeed);
    return ProofChecksum(text ? std::string_view(text) : std::string_view(), key);
}

void SetHostProofText(const std::string& text) {
    std::lock_guard<std::mutex> lk(g_proofLock);
    g_proofText = text;
}

void FillHostInfo(apl::HostInfo* info, std::int32_t hostFlags, const std::string& company,
                  const std::string& product) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(info);
    for (std::size_t i = 4; i < sizeof(apl::HostInfo); ++i) bytes[i] = RandomByte();
    info->m_hostFlags = hostFlags ? 1 : 0;
    std::memset(info->m_zero, 0, sizeof info->m_zero);
    info->m_hostProof = &HostProof;
    plugtext::CopyFixed(info->m_company, 16, plugtext::ToWide(std::string_view(company)));
    plugtext::CopyFixed(info->m_product, 40, plugtext::ToWide(std::string_view(product)));
}

void BuildHostInfoA(const apl::HostInfo& info, apl::HostInfoA* out) {
    std::memset(out, 0, sizeof *out);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out);
    for (std::size_t i = 4; i < 44; ++i) bytes[i] = RandomByte();
    for (std::size_t i = 44; i < 84 - 8; ++i) bytes[i] = RandomByte();
    out->m_hostFlags = info.m_hostFlags;
    std::memset(out->m_zero, 0, sizeof out->m_zero);
    out->m_hostProof = info.m_hostProof;
    plugtext::CopyFixed(out->m_company, sizeof out->m_company,
                        plugtext::ToNarrow(plugtext::FromFixed(info.m_company, 16)));
    plugtext::CopyFixed(out->m_product, sizeof out->m_product,
                        plugtext::ToNarrow(plugtext::FromFixed(info.m_product, 40)));
}
