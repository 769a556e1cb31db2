#pragma once
// SHA-1 and HMAC-SHA1 over bytes that come in pieces, for files signed as they are written.

#include <memory>

#include "core/common/bytes.h"
#include "core/formats/psv_signature.h"

namespace tq::formats {

class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;
  void Update(Bytes bytes);
  Digest20 Final();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class HmacSha1 {
 public:
  explicit HmacSha1(const Digest20& key);
  ~HmacSha1();
  HmacSha1(const HmacSha1&) = delete;
  HmacSha1& operator=(const HmacSha1&) = delete;
  void Update(Bytes bytes);
  Digest20 Final();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tq::formats
