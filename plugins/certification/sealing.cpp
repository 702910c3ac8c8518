#include "plugins/certification/sealing.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace {

struct BnFree {
    void operator()(BIGNUM* p) const { BN_free(p); }
};
struct BnCtxFree {
    void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

std::size_t ModulusBytes(const PlugInPublicKey& key) { return (static_cast<std::size_t>(key.bits) + 7) / 8; }

Pkey ReadPrivate(const std::string& pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    return Pkey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

bool PublicOf(EVP_PKEY* pkey, PlugInPublicKey* out) {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    if (!EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &n) ||
        !EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_E, &e)) {
        BN_free(n);
        BN_free(e);
        return false;
    }
    Bn nn(n), ee(e);
    const int bits = BN_num_bits(n);
    if (bits > 1024 || BN_num_bytes(e) > 128) return false;
    out->bits = static_cast<std::uint16_t>(bits);
    return BN_bn2binpad(n, out->modulus, 128) == 128 && BN_bn2binpad(e, out->exponent, 128) == 128;
}

}  // namespace

std::size_t UnsealedSizeBound(const PlugInPublicKey& key, std::size_t sealedSize) {
    const std::size_t k = ModulusBytes(key);
    if (k <= 11) return 0;
    return (sealedSize + k - 1) / k * (k - 11);
}

int UnsealData(const PlugInPublicKey& key, const std::uint8_t* sealed, std::size_t size, std::vector<std::uint8_t>* out,
               std::size_t capacity) {
    const std::size_t k = ModulusBytes(key);
    if (!sealed || size == 0 || k <= 11 || k > 128) return kUnsealBadData;
    if (capacity < UnsealedSizeBound(key, size)) return kUnsealOutputTooSmall;
    Bn n(BN_bin2bn(key.modulus + 128 - k, static_cast<int>(k), nullptr));
    Bn e(BN_bin2bn(key.exponent, 128, nullptr));
    std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    Bn x(BN_new()), r(BN_new());
    if (!n || !e || !ctx || !x || !r || BN_is_zero(n.get())) return kUnsealBadData;
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> block(k);
    for (std::size_t at = 0; at < size; at += k) {
        // The last piece may be shorter: it goes through the key all the same.
        const std::size_t len = std::min(k, size - at);
        if (!BN_bin2bn(sealed + at, static_cast<int>(len), x.get())) return kUnsealBadData;
        if (BN_cmp(x.get(), n.get()) >= 0) return kUnsealBadLength;
        if (!BN_mod_exp(r.get(), x.get(), e.get(), n.get(), ctx.get())) return kUnsealBadData;
        if (BN_bn2binpad(r.get(), block.data(), static_cast<int>(k)) != static_cast<int>(k)) return kUnsealBadLength;
        if (block[0] != 0 || block[1] != 1) return kUnsealBadData;
        std::size_t i = 2;
        while (i < k - 1 && block[i] == 0xFF) ++i;
        if (block[i] != 0 || i < 10) return kUnsealBadData;  // at least 11 bytes of padding with the zero
        ++i;
        plain.insert(plain.end(), block.begin() + static_cast<std::ptrdiff_t>(i), block.end());
    }
    *out = std::move(plain);
    return 0;
}

bool MakeSealingKeyPair(std::string* privatePem, PlugInPublicKey* publicKey) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 512) <= 0 ||
        EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
        return false;
    Pkey pkey(raw);
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr)) return false;
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    privatePem->assign(data, static_cast<std::size_t>(n));
    return PublicOf(pkey.get(), publicKey);
}

bool PublicKeyOfPrivate(const std::string& privatePem, PlugInPublicKey* publicKey) {
    Pkey pkey = ReadPrivate(privatePem);
    return pkey && PublicOf(pkey.get(), publicKey);
}

bool SealData(const std::string& privatePem, const std::uint8_t* plain, std::size_t size, std::vector<std::uint8_t>* out) {
    Pkey pkey = ReadPrivate(privatePem);
    if (!pkey) return false;
    const std::size_t k = static_cast<std::size_t>(EVP_PKEY_get_size(pkey.get()));
    if (k <= 11) return false;
    out->clear();
    for (std::size_t at = 0; at < size || (size == 0 && at == 0); at += k - 11) {
        const std::size_t len = std::min(k - 11, size - at);
        PkeyCtx ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
        if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
            return false;
        std::size_t outLen = k;
        std::vector<std::uint8_t> block(k);
        if (EVP_PKEY_sign(ctx.get(), block.data(), &outLen, plain + at, len) <= 0 || outLen != k) return false;
        out->insert(out->end(), block.begin(), block.end());
        if (size == 0) break;
    }
    return true;
}
