#include "tools/smtemplates/sm_geometry.h"

#include <array>

#include "tools/smtemplates/sm_page.h"

namespace tq::smtemplates {
namespace {

// Flash organisation from the device-code tables of SmartMedia host drivers; CHS from the same
// drivers' logical-format checks. The partition starts of 16 MB and 32 MB are those that SmartMedia
// music players write; 8 MB's start of 25 is what a real card was reported to carry; 4 MB's start
// is the one that puts its first data cluster on an erase-block boundary, as every other size does.
constexpr std::array<SmGeometry, 4> kGeometries{{
    {4, "pcf4M.bin", 16, 512, 512, 500, {250, 4, 8}, 27},
    {8, "pcf8M.bin", 16, 1024, 1024, 1000, {250, 4, 16}, 25},
    {16, "pcf16M.bin", 32, 1024, 1024, 1000, {500, 4, 16}, 41},
    {32, "pcf32M.bin", 32, 2048, 1024, 1000, {500, 8, 16}, 35},
}};

}  // namespace

std::uint32_t SmGeometry::CardBytes() const {
  return TotalPages() * static_cast<std::uint32_t>(kPageRecordBytes);
}

std::span<const SmGeometry> TemplateGeometries() { return kGeometries; }

const SmGeometry* FindGeometry(unsigned megabytes) {
  for (const SmGeometry& geometry : kGeometries) {
    if (geometry.megabytes == megabytes) return &geometry;
  }
  return nullptr;
}

}  // namespace tq::smtemplates
