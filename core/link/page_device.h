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

// Where a PS1 card's frames are: 1024 frames of 128 bytes, each carried in the first 128 bytes of a
// 528-byte buffer.
class FrameStore {
 public:
  virtual ~FrameStore() = default;
  virtual LinkStatus ReadFrame(FrameNo frame, PageRecord& out) = 0;
  virtual LinkStatus WriteFrame(FrameNo frame, const PageRecord& buffer) = 0;
};

// A PS1 memory card on the card port.
class CardPortFrames final : public FrameStore {
 public:
  explicit CardPortFrames(TPS2Mcom& com) : com_(com) {}
  LinkStatus ReadFrame(FrameNo frame, PageRecord& out) override { return com_.PS1FrameRead(frame, out); }
  LinkStatus WriteFrame(FrameNo frame, const PageRecord& buffer) override { return com_.PS1FrameWrite(frame, buffer); }

 private:
  TPS2Mcom& com_;
};

// The frames of the PS1 card in use as the layers above see them: it reports to the write journal
// what it reads and each frame before it is first rewritten.
class Ps1FrameDevice {
 public:
  Ps1FrameDevice(FrameStore& store, WriteJournal& journal) : store_(store), journal_(journal) {}
  LinkStatus ReadFrame(FrameNo frame, PageRecord& out);
  LinkStatus WriteFrame(FrameNo frame, const PageRecord& buffer);

 private:
  FrameStore& store_;
  WriteJournal& journal_;
};

}  // namespace tq::link
