#pragma once
// A page device that reports to the write journal what passes through it: the pages read, and each
// block before its first erase or program, so that undo can put back what a command rewrote.

#include "core/link/page_device.h"
#include "core/link/write_journal.h"

namespace tq::link {

class JournalingPages final : public PageDevice {
 public:
  JournalingPages(PageDevice& inner, JournalMedium medium, WriteJournal& journal)
      : inner_(inner), medium_(medium), journal_(journal) {}

  LinkStatus ReadPage(PageNo page, PageRecord& out) override;
  LinkStatus ProgramPage(PageNo page, const PageRecord& record) override;
  LinkStatus EraseBlock(BlockNo block) override;

 private:
  JournalCard Card() const { return FlashJournalCard(medium_, geometry_); }
  // Keeps the contents of the block holding `page` before it changes.
  LinkStatus KeepBlockOf(PageNo page);

  PageDevice& inner_;
  JournalMedium medium_;
  WriteJournal& journal_;
};

}  // namespace tq::link
