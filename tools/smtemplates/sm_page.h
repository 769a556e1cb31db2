#pragma once
// A template is a run of page records exactly as the pages lie on the flash: 512 data bytes, then
// the 16-byte spare area that the card keeps beside them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tq::smtemplates {

inline constexpr std::size_t kPageDataBytes = 512;
inline constexpr std::size_t kPageSpareBytes = 16;
inline constexpr std::size_t kPageRecordBytes = kPageDataBytes + kPageSpareBytes;
inline constexpr std::size_t kHalfPageBytes = kPageDataBytes / 2;  // one ECC covers half a page

// The PC format programs this many pages from a template, so each template holds exactly that many.
inline constexpr std::size_t kTemplatePages = 1152;

using PageRecord = std::array<std::uint8_t, kPageRecordBytes>;
using Sector = std::array<std::uint8_t, kPageDataBytes>;

inline std::span<std::uint8_t, kPageDataBytes> DataOf(PageRecord& record) {
  return std::span<std::uint8_t, kPageDataBytes>(record.data(), kPageDataBytes);
}
inline std::span<const std::uint8_t, kPageDataBytes> DataOf(const PageRecord& record) {
  return std::span<const std::uint8_t, kPageDataBytes>(record.data(), kPageDataBytes);
}
inline std::span<std::uint8_t, kPageSpareBytes> SpareOf(PageRecord& record) {
  return std::span<std::uint8_t, kPageSpareBytes>(record.data() + kPageDataBytes, kPageSpareBytes);
}
inline std::span<const std::uint8_t, kPageSpareBytes> SpareOf(const PageRecord& record) {
  return std::span<const std::uint8_t, kPageSpareBytes>(record.data() + kPageDataBytes,
                                                        kPageSpareBytes);
}

}  // namespace tq::smtemplates
