#include "core/formats/lzari.h"

#include <algorithm>
#include <array>
#include <optional>
#include <memory>

namespace tq::formats::lzari {
namespace {

constexpr int kWindow = 4096;                              // N
constexpr int kLongest = 60;                               // F
constexpr int kShortest = 3;                               // THRESHOLD + 1
constexpr int kSymbols = 256 - kShortest + 1 + kLongest;  // 314: bytes, then lengths 3 to 60
constexpr int kPrefix = kWindow - kLongest;                // 4036 spaces stand before the data
constexpr std::uint64_t kQ1 = 1u << 15;
constexpr std::uint64_t kQ2 = 2 * kQ1;
constexpr std::uint64_t kQ3 = 3 * kQ1;
constexpr std::uint64_t kQ4 = 4 * kQ1;
constexpr std::uint32_t kMaxCum = kQ1 - 1;
// Bits a decoder may read past the end: its register runs 17 bits ahead of what it has used.
constexpr std::size_t kSlackBits = 24;

// The adaptive model of bytes and match lengths; cum decreases with the symbol index.
struct CharModel {
  std::array<std::uint32_t, kSymbols + 1> freq{};
  std::array<std::uint32_t, kSymbols + 1> cum{};
  std::array<int, kSymbols + 1> sym_to_char{};
  std::array<int, kSymbols> char_to_sym{};

  CharModel() {
    for (int sym = 1; sym <= kSymbols; ++sym) {
      sym_to_char[sym] = sym - 1;
      char_to_sym[sym - 1] = sym;
      freq[sym] = 1;
    }
    cum[kSymbols] = 0;
    for (int sym = kSymbols; sym >= 1; --sym) cum[sym - 1] = cum[sym] + freq[sym];
    freq[0] = 0;
  }

  void Update(int sym) {
    if (cum[0] >= kMaxCum) {
      std::uint32_t total = 0;
      for (int i = kSymbols; i >= 1; --i) {
        cum[i] = total;
        freq[i] = (freq[i] + 1) >> 1;
        total += freq[i];
      }
      cum[0] = total;
    }
    int i = sym;
    while (freq[i] == freq[i - 1]) --i;
    if (i < sym) {
      const int ch_i = sym_to_char[i];
      const int ch_sym = sym_to_char[sym];
      sym_to_char[i] = ch_sym;
      sym_to_char[sym] = ch_i;
      char_to_sym[ch_i] = sym;
      char_to_sym[ch_sym] = i;
    }
    ++freq[i];
    while (--i >= 0) ++cum[i];
  }
};

// The fixed model of match positions: nearer positions are likelier.
const std::array<std::uint32_t, kWindow + 1>& PositionCum() {
  static const std::array<std::uint32_t, kWindow + 1> table = [] {
    std::array<std::uint32_t, kWindow + 1> pcum{};
    for (int i = kWindow; i >= 1; --i) pcum[i - 1] = pcum[i] + 10000 / static_cast<std::uint32_t>(i + 200);
    return pcum;
  }();
  return table;
}

// The stream's bits, most significant first, read from its source in pieces; past its end the
// bits are 0 (a decoder's register runs ahead of what it uses).
class BitSource {
 public:
  BitSource(ByteSource& stream, std::uint64_t size) : stream_(stream), size_(size) {}
  std::uint32_t Next() {
    if (bit_ == 0) {
      if (at_ == filled_) Refill();
      current_ = at_ < filled_ ? buffer_[at_++] : 0;
      bit_ = 8;
    }
    --bit_;
    ++position_;
    return (current_ >> bit_) & 1u;
  }
  bool Overrun() const { return position_ > size_ * 8 + kSlackBits; }
  // The failure of reading the source, if it failed.
  const std::optional<Failure<FormatError>>& failure() const { return failure_; }

 private:
  void Refill() {
    at_ = filled_ = 0;
    if (failure_ || read_ >= size_) return;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size_ - read_));
    auto got = stream_.Read(MutableBytes(buffer_).first(want));
    if (!got) {
      failure_ = got.failure();
      return;
    }
    filled_ = *got;
    read_ += *got;
  }

  ByteSource& stream_;
  std::uint64_t size_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t read_ = 0;
  std::uint8_t current_ = 0;
  int bit_ = 0;
  std::uint64_t position_ = 0;
  std::optional<Failure<FormatError>> failure_;
};

}  // namespace

// Outside the unnamed namespace: StreamDecoder keeps one.
class Decoder {
 public:
  Decoder(ByteSource& stream, std::uint64_t size) : bits_(stream, size) {
    for (int i = 0; i < 17; ++i) value_ = 2 * value_ + bits_.Next();
  }

  int Char() {
    const std::uint64_t range = high_ - low_;
    const std::uint64_t t = ((value_ - low_ + 1) * model_.cum[0] - 1) / range;
    int i = 1;
    int j = kSymbols;
    while (i < j) {
      const int k = (i + j) / 2;
      if (model_.cum[k] > t) {
        i = k + 1;
      } else {
        j = k;
      }
    }
    const int sym = i;
    high_ = low_ + range * model_.cum[sym - 1] / model_.cum[0];
    low_ += range * model_.cum[sym] / model_.cum[0];
    Renormalise();
    const int c = model_.sym_to_char[sym];
    model_.Update(sym);
    return c;
  }

  int Position() {
    const auto& pcum = PositionCum();
    const std::uint64_t range = high_ - low_;
    const std::uint64_t t = ((value_ - low_ + 1) * pcum[0] - 1) / range;
    int i = 1;
    int j = kWindow;
    while (i < j) {
      const int k = (i + j) / 2;
      if (pcum[k] > t) {
        i = k + 1;
      } else {
        j = k;
      }
    }
    const int p = i - 1;
    high_ = low_ + range * pcum[p] / pcum[0];
    low_ += range * pcum[p + 1] / pcum[0];
    Renormalise();
    return p;
  }

  bool Overrun() const { return bits_.Overrun(); }
  const std::optional<Failure<FormatError>>& failure() const { return bits_.failure(); }

 private:
  void Renormalise() {
    for (;;) {
      if (low_ >= kQ2) {
        value_ -= kQ2;
        low_ -= kQ2;
        high_ -= kQ2;
      } else if (low_ >= kQ1 && high_ <= kQ3) {
        value_ -= kQ1;
        low_ -= kQ1;
        high_ -= kQ1;
      } else if (high_ > kQ2) {
        break;
      }
      low_ += low_;
      high_ += high_;
      value_ = 2 * value_ + bits_.Next();
    }
  }

  BitSource bits_;
  CharModel model_;
  std::uint64_t low_ = 0;
  std::uint64_t high_ = kQ4;
  std::uint64_t value_ = 0;
};

namespace {

class Encoder {
 public:
  explicit Encoder(ByteSink& sink) : sink_(sink) { buffer_.reserve(kOutputPiece); }
  void Char(int c) {
    const int sym = model_.char_to_sym[c];
    Interval(model_.cum[sym], model_.cum[sym - 1], model_.cum[0]);
    model_.Update(sym);
  }
  void Position(int p) {
    const auto& pcum = PositionCum();
    Interval(pcum[p + 1], pcum[p], pcum[0]);
  }
  void Finish() {
    ++pending_;
    Emit(low_ < kQ1 ? 0 : 1);
    if (bits_used_ > 0) buffer_.push_back(byte_);
    Flush();
  }

 private:
  // The stream goes to the sink in pieces rather than a byte at a time.
  static constexpr std::size_t kOutputPiece = 4096;

  void Interval(std::uint64_t lo, std::uint64_t hi, std::uint64_t total) {
    const std::uint64_t range = high_ - low_;
    high_ = low_ + range * hi / total;
    low_ += range * lo / total;
    for (;;) {
      if (high_ <= kQ2) {
        Emit(0);
      } else if (low_ >= kQ2) {
        Emit(1);
        low_ -= kQ2;
        high_ -= kQ2;
      } else if (low_ >= kQ1 && high_ <= kQ3) {
        ++pending_;
        low_ -= kQ1;
        high_ -= kQ1;
      } else {
        break;
      }
      low_ += low_;
      high_ += high_;
    }
  }
  void Emit(int bit) {
    Put(bit);
    for (; pending_ > 0; --pending_) Put(1 - bit);
  }
  void Put(int bit) {
    if (bit) byte_ |= static_cast<std::uint8_t>(0x80 >> bits_used_);
    if (++bits_used_ < 8) return;
    buffer_.push_back(byte_);
    byte_ = 0;
    bits_used_ = 0;
    if (buffer_.size() == kOutputPiece) Flush();
  }
  void Flush() {
    sink_.Append(buffer_);
    buffer_.clear();
  }

  ByteSink& sink_;
  CharModel model_;
  std::uint64_t low_ = 0;
  std::uint64_t high_ = kQ4;
  std::uint64_t pending_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::uint8_t byte_ = 0;
  int bits_used_ = 0;
};

}  // namespace

StreamDecoder::StreamDecoder(ByteSource& stream, std::uint64_t stream_size, std::uint64_t size)
    : decoder_(std::make_unique<Decoder>(stream, stream_size)), size_(size) {
  for (int i = 0; i < kPrefix; ++i) window_[i] = ' ';
  r_ = kPrefix;
}

StreamDecoder::~StreamDecoder() = default;

FormatStatus StreamDecoder::DecodeSymbol() {
  pending_at_ = pending_count_ = 0;
  const int c = decoder_->Char();
  if (c < 256) {
    pending_[pending_count_++] = static_cast<std::uint8_t>(c);
    window_[r_] = static_cast<std::uint8_t>(c);
    r_ = (r_ + 1) & (kWindow - 1);
  } else {
    const int start = (r_ - decoder_->Position() - 1) & (kWindow - 1);
    const int length = c - 256 + kShortest;
    if (decoded_ + static_cast<std::uint64_t>(length) > size_) {
      return Fail(FormatError::Corrupt, "The LZARI stream decodes beyond the " + std::to_string(size_) +
                                            " bytes its header declares; the file is damaged.");
    }
    for (int k = 0; k < length; ++k) {
      const std::uint8_t byte = window_[(start + k) & (kWindow - 1)];
      pending_[pending_count_++] = byte;
      window_[r_] = byte;
      r_ = (r_ + 1) & (kWindow - 1);
    }
  }
  decoded_ += pending_count_;
  if (decoder_->failure()) return *decoder_->failure();
  if (decoder_->Overrun()) {
    return Fail(FormatError::TooShort, "The LZARI stream ends after " + std::to_string(decoded_) + " of the " +
                                           std::to_string(size_) + " bytes its header declares; the file is cut short.");
  }
  return {};
}

FormatResult<std::size_t> StreamDecoder::Read(MutableBytes into) {
  if (failure_) return *failure_;
  std::size_t filled = 0;
  while (filled < into.size()) {
    if (pending_at_ == pending_count_) {
      if (decoded_ >= size_) break;
      if (auto decoded = DecodeSymbol(); !decoded) {
        failure_ = decoded.failure();
        return *failure_;
      }
    }
    const std::size_t count = std::min(into.size() - filled, pending_count_ - pending_at_);
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_), count,
                into.begin() + static_cast<std::ptrdiff_t>(filled));
    pending_at_ += count;
    filled += count;
  }
  return filled;
}

FormatResult<std::vector<std::uint8_t>> Decode(Bytes stream, std::size_t size) {
  MemorySource source(stream);
  StreamDecoder decoder(source, stream.size(), size);
  std::vector<std::uint8_t> out;
  out.reserve(size);
  auto read = ReadToEnd(decoder, [&](Bytes piece) -> FormatStatus {
    out.insert(out.end(), piece.begin(), piece.end());
    return {};
  });
  if (!read) return read.failure();
  return out;
}

// The data behind a virtual prefix of spaces, so matches may start in the prefix as the decoder's
// window allows. Only the window behind the current position and the longest match ahead of it are
// ever looked at, so the text lives in a ring of twice the window: the data can come in pieces of any
// size, and a position is coded only once enough follows it to code it as the whole data would.
//
// Chains of earlier positions with the same three bytes. A chain is followed only while its positions
// lie within the window behind the current one, so each position's link is kept in a ring of the
// window's size: a link is overwritten only once its position is out of reach.
struct StreamEncoder::State {
  static constexpr int kHashBits = 15;
  static constexpr int kChainSteps = 128;
  static constexpr std::size_t kRing = 2 * kWindow;
  // Bytes a position needs after it before it is coded mid-stream: its longest match, and the two
  // bytes that hash the last position the match takes in.
  static constexpr std::size_t kLookahead = kLongest + 3;
  static_assert((kWindow & (kWindow - 1)) == 0 && kPrefix < kWindow && kPrefix + kLookahead <= kRing);

  explicit State(ByteSink& sink) : encoder(sink) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(kPrefix); ++i) text[i] = ' ';
  }

  std::uint8_t At(std::size_t i) const { return text[i & (kRing - 1)]; }
  std::int64_t& LinkOf(std::size_t i) { return previous[i & (kWindow - 1)]; }
  std::size_t Hash(std::size_t i) const {
    return ((At(i) << 10) ^ (At(i + 1) << 5) ^ At(i + 2)) & ((1u << kHashBits) - 1);
  }
  // Every position before `until` joins its chain, once the three bytes that hash it are known.
  void InsertUpTo(std::size_t until) {
    for (; inserted < until; ++inserted) {
      if (inserted + 2 >= end) continue;
      const auto h = Hash(inserted);
      LinkOf(inserted) = head[h];
      head[h] = static_cast<std::int64_t>(inserted);
    }
  }
  // Codes the positions that have `lookahead` bytes known after them.
  void Code(std::size_t lookahead) {
    while (pos < end && end - pos >= lookahead) {
      InsertUpTo(pos);
      const std::size_t limit = std::min<std::size_t>(kLongest, end - pos);
      std::size_t best_length = 0;
      std::size_t best_distance = 0;
      if (limit >= static_cast<std::size_t>(kShortest)) {
        std::int64_t candidate = head[Hash(pos)];
        for (int step = 0; candidate >= 0 && step < kChainSteps;
             ++step, candidate = LinkOf(static_cast<std::size_t>(candidate))) {
          const std::size_t distance = pos - static_cast<std::size_t>(candidate);
          if (distance > static_cast<std::size_t>(kPrefix)) break;
          std::size_t length = 0;
          while (length < limit && At(static_cast<std::size_t>(candidate) + length) == At(pos + length)) ++length;
          if (length > best_length) {
            best_length = length;
            best_distance = distance;
            if (length == limit) break;
          }
        }
      }
      if (best_length >= static_cast<std::size_t>(kShortest)) {
        encoder.Char(static_cast<int>(best_length) + 256 - kShortest);
        encoder.Position(static_cast<int>(best_distance) - 1);
      } else {
        best_length = 1;
        encoder.Char(At(pos));
      }
      pos += best_length;
    }
  }

  std::array<std::uint8_t, kRing> text{};
  std::vector<std::int64_t> head = std::vector<std::int64_t>(std::size_t{1} << kHashBits, -1);
  std::vector<std::int64_t> previous = std::vector<std::int64_t>(kWindow, -1);
  std::size_t inserted = 0;  // positions before it are in their chains
  std::size_t pos = kPrefix;  // the next position to code
  std::size_t end = kPrefix;  // the positions known
  Encoder encoder;
};

StreamEncoder::StreamEncoder(ByteSink& sink) : state_(std::make_unique<State>(sink)) {}
StreamEncoder::~StreamEncoder() = default;

void StreamEncoder::Feed(Bytes data) {
  State& s = *state_;
  while (!data.empty()) {
    // The ring takes bytes as far as the oldest position a match may still start from.
    const std::size_t room = s.pos + State::kRing - kPrefix - s.end;
    const std::size_t count = std::min(room, data.size());
    for (std::size_t i = 0; i < count; ++i) s.text[(s.end + i) & (State::kRing - 1)] = data[i];
    s.end += count;
    data = data.subspan(count);
    s.Code(State::kLookahead);
  }
}

void StreamEncoder::Finish() {
  state_->Code(1);
  state_->encoder.Finish();
}

std::vector<std::uint8_t> Encode(Bytes data) {
  MemorySink sink;
  StreamEncoder encoder(sink);
  encoder.Feed(data);
  encoder.Finish();
  return sink.Take();
}

}  // namespace tq::formats::lzari
