#pragma once
// What the layers above see of a card: a page device (page read, page program, block erase and the
// card's geometry) for the flash media, and a frame device for a PS1 card. Each maps its calls onto
// the commands of one medium; none of them keeps a page latch or judges what a page holds.

#include "core/link/card_geometry.h"
#include "core/link/link_error.h"
#include "core/link/page_number.h"
#include "core/link/page_record.h"
#include "core/link/tps2mcom.h"
#include "core/link/write_journal.h"

namespace tq::link {

class PageDevice {
 public:
  virtual ~PageDevice() = default;

  // The geometry of the card last opened (the defaults before any).
  const CardGeometry& geometry() const { return geometry_; }

  // Reads the page's 512 data bytes into `out`; its spare bytes are not card data.
  virtual LinkStatus ReadPage(PageNo page, PageRecord& out) = 0;
  // Programs the page's 512 data bytes without erasing it first.
  virtual LinkStatus ProgramPage(PageNo page, const PageRecord& record) = 0;
  // Erases one block, with no wait afterwards.
  virtual LinkStatus EraseBlock(BlockNo block) = 0;

 protected:
  friend class TCardAccess;
  CardGeometry geometry_ = kDefaultGeometry;
};

// A PS2 memory card on the card port.
class CardPortPages final : public PageDevice {
 public:
  explicit CardPortPages(TPS2Mcom& com) : com_(com) {}
  LinkStatus ReadPage(PageNo page, PageRecord& out) override { return com_.PS2PageRead(page, out); }
  LinkStatus ProgramPage(PageNo page, const PageRecord& record) override { return com_.PS2PageWrite(page, record); }
  LinkStatus EraseBlock(BlockNo block) override { return com_.PS2BlockErase(geometry_.FirstPageOf(block)); }

 private:
  TPS2Mcom& com_;
};

// A SmartMedia card in the SmartMedia slot, holding a PS2 card image.
class SmartMediaPages final : public PageDevice {
 public:
  explicit SmartMediaPages(TPS2Mcom& com) : com_(com) {}
  LinkStatus ReadPage(PageNo page, PageRecord& out) override { return com_.SMPageRead(page, out); }
  LinkStatus ProgramPage(PageNo page, const PageRecord& record) override { return com_.SMPageWrite(page, record); }
  LinkStatus EraseBlock(BlockNo block) override { return com_.SMBlockErase(geometry_.FirstPageOf(block)); }

 private:
  TPS2Mcom& com_;
};

// A PS1 memory card on the card port: 1024 frames of 128 bytes, carried in the first 128 bytes of
// a 528-byte buffer. It reports to the write journal what it reads and each frame before it is
// first rewritten.
class Ps1FrameDevice {
 public:
  Ps1FrameDevice(TPS2Mcom& com, WriteJournal& journal) : com_(com), journal_(journal) {}
  LinkStatus ReadFrame(FrameNo frame, PageRecord& out);
  LinkStatus WriteFrame(FrameNo frame, const PageRecord& buffer);

 private:
  TPS2Mcom& com_;
  WriteJournal& journal_;
};

}  // namespace tq::link
