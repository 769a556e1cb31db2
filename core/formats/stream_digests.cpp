/*
 * Computes SHA-1 and HMAC-SHA1 incrementally through OpenSSL's EVP interfaces, each class keeping
 * its OpenSSL context in a private State so the header shows no OpenSSL types. The constructor
 * sets the digest up, Update takes the bytes in any number of pieces, and Final writes the 20-byte
 * result.
 */
#include "core/formats/stream_digests.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

namespace tq::formats {

struct Sha1::State {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha1::Sha1() : state_(std::make_unique<State>()) { EVP_DigestInit_ex(state_->context.get(), EVP_sha1(), nullptr); }
Sha1::~Sha1() = default;

void Sha1::Update(Bytes bytes) { EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()); }

Digest20 Sha1::Final() {
  Digest20 digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length);
  return digest;
}

struct HmacSha1::State {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac{EVP_MAC_fetch(nullptr, "HMAC", nullptr), &EVP_MAC_free};
  // The context is made from `mac`, so `mac` must stay declared first: members are built in
  // declaration order.
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context{EVP_MAC_CTX_new(mac.get()), &EVP_MAC_CTX_free};
};

HmacSha1::HmacSha1(const Digest20& key) : state_(std::make_unique<State>()) {
  // The name is a writable buffer because OSSL_PARAM_construct_utf8_string takes a char pointer;
  // the size 0 lets OpenSSL measure the string itself.
  char digest_name[] = "SHA1";
  const OSSL_PARAM parameters[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                                   OSSL_PARAM_construct_end()};
  EVP_MAC_init(state_->context.get(), key.data(), key.size(), parameters);
}
HmacSha1::~HmacSha1() = default;

void HmacSha1::Update(Bytes bytes) { EVP_MAC_update(state_->context.get(), bytes.data(), bytes.size()); }

Digest20 HmacSha1::Final() {
  Digest20 digest{};
  std::size_t length = 0;
  EVP_MAC_final(state_->context.get(), digest.data(), &length, digest.size());
  return digest;
}

}  // namespace tq::formats
