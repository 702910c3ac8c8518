// Sealed data (plug-in certificates and the exception list): the plain text
// cut into pieces of at most k - 11 bytes, each padded as a PKCS #1 v1.5
// block of type 1 to the modulus length k and put through the RSA private-key
// operation; the sealed data is the k-byte results one after another. The
// program holds only the public half and unseals.
//
// The key is the 512-bit form the stored certificates use. 512-bit RSA can
// be factored with modest means: it tells our own sealed files apart from
// changed ones, it is no security boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The public half built into the program (258 bytes): the modulus length in
// bits, then modulus and public exponent, big-endian and right-aligned.
#pragma pack(push, 1)
struct PlugInPublicKey {
    std::uint16_t bits;
    std::uint8_t modulus[128];
    std::uint8_t exponent[128];
};
#pragma pack(pop)
static_assert(sizeof(PlugInPublicKey) == 258);

// Failure codes of UnsealData (any non-zero code is a failure).
inline constexpr int kUnsealBadData = 1025;      // a block's padding is wrong
inline constexpr int kUnsealBadLength = 1030;    // a block is not k bytes long
inline constexpr int kUnsealOutputTooSmall = 1039;

// The most bytes `sealedSize` sealed bytes can unseal to.
std::size_t UnsealedSizeBound(const PlugInPublicKey& key, std::size_t sealedSize);
// Unseals into `out` (resized to the plain length). With no input: 1025.
// With `capacity` below UnsealedSizeBound: 1039 (the size query).
int UnsealData(const PlugInPublicKey& key, const std::uint8_t* sealed, std::size_t size, std::vector<std::uint8_t>* out,
               std::size_t capacity = static_cast<std::size_t>(-1));

// ---- the certifying party's side (the build's sealing tool and tests) --------------------

// Makes a new 512-bit key pair: the private key as PEM text and its public half.
bool MakeSealingKeyPair(std::string* privatePem, PlugInPublicKey* publicKey);
// The public half of a PEM private key.
bool PublicKeyOfPrivate(const std::string& privatePem, PlugInPublicKey* publicKey);
// Seals `plain` with the private key; false on a failure of the key.
bool SealData(const std::string& privatePem, const std::uint8_t* plain, std::size_t size, std::vector<std::uint8_t>* out);
