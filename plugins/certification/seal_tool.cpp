// apl_seal: the certifying party's tool the build runs.
//
//   apl_seal keygen <folder>
//       Makes <folder>/plugin_private.pem (once; the private half never
//       leaves the build folder) and writes its public half as
//       <folder>/plugin_public_key.inc, the initialiser the program compiles in.
//   apl_seal seal <private.pem> <plug-in file> <kind mask> <word> [<certified name>]
//       Writes a sealed certificate for the file into its certificate table.
//   apl_seal seal-data <private.pem> <input> <output>
//       Seals any bytes (an exception list, for example).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/plugins/abi/certificate_abi.h"
#include "plugins/certification/certificate.h"
#include "plugins/certification/certificate_table.h"
#include "plugins/certification/sealing.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool WriteIfChanged(const fs::path& path, const std::string& text) {
    std::string old;
    if (ReadFile(path.string(), &old) && old == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string Initialiser(const PlugInPublicKey& key) {
    std::ostringstream s;
    s << "// Made by apl_seal keygen: the public half of this build's sealing key.\n";
    s << "{" << key.bits << ",\n {";
    for (int i = 0; i < 128; ++i) s << (i ? "," : "") << static_cast<int>(key.modulus[i]);
    s << "},\n {";
    for (int i = 0; i < 128; ++i) s << (i ? "," : "") << static_cast<int>(key.exponent[i]);
    s << "}}\n";
    return s.str();
}

int KeyGen(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path privatePath = folder / "plugin_private.pem";
    std::string pem;
    PlugInPublicKey key{};
    if (!ReadFile(privatePath.string(), &pem) || !PublicKeyOfPrivate(pem, &key)) {
        if (!MakeSealingKeyPair(&pem, &key)) return std::fprintf(stderr, "apl_seal: no key pair\n"), 1;
        std::ofstream out(privatePath, std::ios::binary | std::ios::trunc);
        out << pem;
        if (!out) return std::fprintf(stderr, "apl_seal: cannot write %s\n", privatePath.c_str()), 1;
        fs::permissions(privatePath, fs::perms::owner_read | fs::perms::owner_write);
    }
    return WriteIfChanged(folder / "plugin_public_key.inc", Initialiser(key)) ? 0 : 1;
}

int Seal(const std::string& keyPath, const std::string& file, std::int32_t kinds, const std::string& word,
         const std::string& certifiedName) {
    std::string pem;
    if (!ReadFile(keyPath, &pem)) return std::fprintf(stderr, "apl_seal: cannot read %s\n", keyPath.c_str()), 1;
    std::uint32_t crc = 0, count = 0;
    if (ComputePlugInDigest(file, &crc, &count) != 0)
        return std::fprintf(stderr, "apl_seal: cannot digest %s\n", file.c_str()), 1;
    QELPIC doc;
    doc.version = "1.0";
    doc.generation = std::make_unique<GENERATION>(&doc);
    doc.generation->creator = "Tolvex build";
    doc.generation->date = std::make_unique<PDATE>(doc.generation.get());
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    doc.generation->date->year = std::make_unique<YEAR>(doc.generation->date.get(), "YEAR");
    doc.generation->date->year->value = tm.tm_year + 1900;
    doc.generation->date->month = std::make_unique<MONTH>(doc.generation->date.get(), "MONTH");
    doc.generation->date->month->value = tm.tm_mon + 1;
    doc.generation->date->day = std::make_unique<DAY>(doc.generation->date.get(), "DAY");
    doc.generation->date->day->value = tm.tm_mday;
    doc.developer = std::make_unique<DEVELOPER>(&doc);
    doc.developer->name = std::make_unique<NAME>(doc.developer.get(), "NAME");
    doc.developer->name->text = "QEL Systems";
    SetCertifiedKinds(&doc, kinds);
    doc.plugin->name = std::make_unique<NAME>(doc.plugin.get(), "NAME");
    doc.plugin->name->text = certifiedName.empty() ? fs::path(file).filename().string() : certifiedName;
    doc.plugin->hash = std::make_unique<HASH>(doc.plugin.get());
    doc.plugin->hash->bytesHashed = static_cast<std::int32_t>(count);
    doc.plugin->hash->value = std::make_unique<VALUE>(doc.plugin->hash.get());
    doc.plugin->hash->value->type = "CRC32";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", crc);
    doc.plugin->hash->value->text = hex;
    doc.certification = std::make_unique<CERTIFICATION>(&doc, "CERTIFICATION");
    doc.certification->text = word;
    const std::string text = WriteCertificate(doc);
    std::vector<std::uint8_t> sealed;
    if (!SealData(pem, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &sealed))
        return std::fprintf(stderr, "apl_seal: sealing failed\n"), 1;
    if (!WriteCertificateEntries(file, {MakeTaggedEntry(apl::kCertificateTag, sealed)}))
        return std::fprintf(stderr, "apl_seal: %s has no room for a certificate\n", file.c_str()), 1;
    return 0;
}

int SealFile(const std::string& keyPath, const std::string& input, const std::string& output) {
    std::string pem, plain;
    if (!ReadFile(keyPath, &pem) || !ReadFile(input, &plain)) return 1;
    std::vector<std::uint8_t> sealed;
    if (!SealData(pem, reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), &sealed)) return 1;
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) return KeyGen(argv[2]);
    if (command == "seal" && (argc == 6 || argc == 7))
        return Seal(argv[2], argv[3], static_cast<std::int32_t>(std::strtol(argv[4], nullptr, 0)), argv[5],
                    argc == 7 ? argv[6] : "");
    if (command == "seal-data" && argc == 5) return SealFile(argv[2], argv[3], argv[4]);
    std::fprintf(stderr,
                 "usage: apl_seal keygen <folder>\n"
                 "       apl_seal seal <private.pem> <file> <kind mask> <word> [<certified name>]\n"
                 "       apl_seal seal-data <private.pem> <input> <output>\n");
    return 2;
}
