// Certification of plug-in files: the certificate sealed inside a plug-in
// file is found, unsealed with the public key built into the program and
// parsed; the file's digest is compared with it; the exception list (a sealed
// list of file names in the registry) overrides it; and the check that the
// scan runs once per new or changed file gives every plug-in object of the
// file its status ("Certified", "CertifiedThirdParty" or "Uncertified").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/certification/certificate.h"
#include "plugins/certification/sealing.h"

class PlugIn;

// The public half of this build's sealing key.
const PlugInPublicKey& PlugInPublicKeyRecord();

class PlugInCertificateReader {
public:
    explicit PlugInCertificateReader(const PlugInPublicKey& key);
    std::uint64_t tag;
    PlugInPublicKey key;
};

PlugInCertificateReader* MakeCertificateReader(const PlugInPublicKey& key);
void DeleteCertificateReader(PlugInCertificateReader* reader);

// 0 when the file's certificate was found, unsealed and parsed into the
// holder; 1 (cannot open), 2 (cannot unseal), 5 (an entry cannot be read),
// 8 (no certificate), 9 (no plug-in image) or 14 (the text is refused).
int LoadPlugInCertificate(const PlugInCertificateReader* reader, const std::string& path, CertificateHolder& holder);
// 0 when the file matches the certificate's HASH; 1 (cannot open), 6
// (checksum differs, none stated, or the digest failed), 7 (byte count differs).
int CheckPlugInDigest(const QELPIC* certificate, const std::string& path);

class CExceptionList {
public:
    explicit CExceptionList(const PlugInPublicKey& key) : m_key(key) {}
    virtual ~CExceptionList() = default;
    // Reads and unseals the registry value "EL"; false leaves the list empty.
    bool Load();
    bool Contains(const std::string& path) const;
    const std::vector<std::string>& Names() const { return m_names; }

private:
    PlugInPublicKey m_key;
    std::vector<std::string> m_names;
};

// The display name of the signer of a code signature embedded in the file.
// Plug-in files on this system carry no such signature, so there is never a
// name to give and the plug-ins keep their "not signed" text.
bool GetFileSignerName(const std::string& path, std::string* name);
// Looks the signer up once per object (PlugIn::m_signer, m_signerRead).
void ReadSigner(PlugIn* plugIn);

// What the scan hands to the certificate check for one file.
struct CertificateCheckContext {
    CertificateHolder certificate;
    std::string path;
    std::function<int(const QELPIC*, const std::string&)> digestCheck;
    // The objects made for the file, in the order archives, commands,
    // cameras, decoders, encoders, panes, filters.
    PlugIn* objects[7] = {};
    void Set(std::int32_t kind, PlugIn* plugIn);
};

// Runs the check; true when the file failed. `flags` receives validity
// (0x2 or 0x4) and one status bit (0x20, 0x40 or 0x80).
bool CheckPlugInCertificate(CertificateCheckContext& context, std::uint32_t* flags);
// 2 when the certificate holds for the file, 4 when not.
std::int32_t ValidatePlugInCertificate(CertificateCheckContext& context);
// The status word of the flags, and the publisher text when given, on every
// object of the context.
void SetCertificationStatus(CertificateCheckContext& context, std::uint32_t flags, const std::string* publisher);
// The status word of certification flags ("" when none is set).
const char* CertificationStatusText(std::uint32_t flags);
