/*
 * Serves the link transport's packet, reply and data-phase calls from image files in one folder,
 * the way the hardware adapter answers them. SendPacket, ReadReply and WriteData each first pass
 * through BeginTransfer, which counts transfers, applies any FaultPlan and fails while the adapter
 * counts as unplugged. Execute decodes the 16-byte packet and either builds a 512-byte reply,
 * which the next ReadReply hands over once, or records a pending write, which the next WriteData
 * completes through ApplyWrite. Card queries reload their slot's image from the folder, so a file
 * replaced between queries is seen. LoadCardPort and LoadSmartMedia keep a message for any file
 * that is present but cannot be served.
 */
#include "vadapter/virtual_adapter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

#include "core/common/size_text.h"
#include "core/link/card_geometry.h"
#include "core/link/commands.h"
#include "core/link/page_number.h"
#include "core/link/page_record.h"
#include "core/link/ps2_page_ecc.h"

namespace tq::vadapter {
namespace fs = std::filesystem;
using link::LinkError;
using link::LinkStatus;

namespace {

constexpr std::string_view kVirtualHardwareId = "VIRTUAL\\VID_4670&PID_9394\\INST_0";

// Matches a packet on its first two bytes, the command code and its sub-code.
bool Is(const std::array<std::uint8_t, 16>& packet, link::command::Code code) {
  return packet[0] == code.code && packet[1] == code.sub;
}

std::string Mb(std::uintmax_t bytes) { return SizeText(bytes); }

// The card port's image: what a file of `size` bytes is, when it is no card the adapter can serve.
std::string CardPortSizeProblem(std::uintmax_t size) {
  // An empty result means the card port can serve this size as a PS2 card; LoadCardPort matches
  // the PS1 size before calling this.
  const std::string name = kCardPortImage;
  if (size == 0) return name + " is empty: it holds no card image";
  const std::uintmax_t pages_without_spare = size / 512;
  // Images of 16384 or 32768 pages of 512 bytes, stored without their spare bytes, get a hint; the
  // kPs2ImageUnitBytes test keeps an image of whole 256-record units out of this case.
  if (size % 512 == 0 && size % kPs2ImageUnitBytes != 0 && (pages_without_spare == 16384 || pages_without_spare == 32768)) {
    return name + " holds " + Mb(size) + " of 512-byte pages without their spare bytes; the virtual adapter serves "
           "PS2 card images of 528-byte pages (each page followed by its 16 spare bytes with the ECC): rename it to a "
           ".bin file, make a card with `tq mkcard ps2` and write the image onto it with `tq image write`";
  }
  // 255 units of 135168 bytes: 34467840 bytes, or 65280 pages.
  constexpr std::uintmax_t kLargestPs2Image = kMaxPs2ImageUnits * kPs2ImageUnitBytes;
  if (size % kPs2ImageUnitBytes == 0) {
    if (size > kLargestPs2Image) {
      // Reports the data size: a 256-unit image of 34603008 bytes has 65536 pages, counted at 512
      // data bytes each as 33554432 bytes.
      return name + " is a " + Mb(size / FlashImage::kRecordBytes * 512) + " PS2 card image; the adapter's card query "
             "describes cards of up to " + std::to_string(kMaxPs2ImageUnits * 256) + " pages (" +
             std::to_string(kLargestPs2Image) + " bytes) only, so it cannot serve this one";
    }
    return {};
  }
  // ps2_image(8) counts 8 MB of data as 8 * 2048 pages of 528 bytes, which is 8650752 bytes.
  const auto ps2_image = [](int megabytes) {
    return std::to_string(static_cast<std::uintmax_t>(megabytes) * 2048 * FlashImage::kRecordBytes) + " (" +
           std::to_string(megabytes) + " MB)";
  };
  return name + " is " + std::to_string(size) + " bytes, which is no card image: a PS1 card image is " +
         std::to_string(kPs1ImageBytes) + " bytes; a PS2 card image is a multiple of " +
         std::to_string(kPs2ImageUnitBytes) + " bytes (256 pages of 528 bytes) up to " +
         std::to_string(kLargestPs2Image) + " bytes, such as " + ps2_image(4) + ", " + ps2_image(8) + " or " +
         ps2_image(16);
}

std::string SmartMediaSizeProblem(std::uintmax_t size) {
  const std::string name = kSmartMediaImage;
  // A size passes only when it is a whole number of records and that record count has a SmartMedia
  // device code.
  if (size % FlashImage::kRecordBytes == 0 &&
      link::SmartMediaDeviceCodeFor(static_cast<std::int32_t>(size / FlashImage::kRecordBytes))) {
    return {};
  }
  std::string sizes;
  // Lists each size from 1 MB to 1024 MB, doubling, that has a device code; 1 MB is 2048 pages of
  // 512 data bytes.
  for (std::int32_t mb = 1; mb <= 1024; mb *= 2) {
    if (!link::SmartMediaDeviceCodeFor(mb * 2048)) continue;
    sizes += (sizes.empty() ? "" : ", ") + std::to_string(mb) + " MB (" +
             std::to_string(static_cast<std::uintmax_t>(mb) * 2048 * FlashImage::kRecordBytes) + " bytes)";
  }
  return name + " is " + std::to_string(size) + " bytes, which is no SmartMedia card image: one holds " + sizes +
         " of 528-byte pages";
}

bool FrameIo(const std::string& path, int frame, std::uint8_t* bytes, bool write) {
  // Opens the PS1 image for each frame, so no descriptor stays open between transfers. Frame 1023
  // sits at offset 130944, the last 128 bytes of a 131072-byte image, and success needs all 128
  // bytes moved in one call.
  const int fd = ::open(path.c_str(), write ? O_RDWR | O_CLOEXEC : O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const off_t offset = static_cast<off_t>(frame) * 128;
  const ssize_t n = write ? ::pwrite(fd, bytes, 128, offset) : ::pread(fd, bytes, 128, offset);
  ::close(fd);
  return n == 128;
}

}  // namespace

VirtualAdapter::VirtualAdapter(std::string folder) : folder_(std::move(folder)) {
  device_path_ = "virtual:" + folder_;
}

void VirtualAdapter::Connect() {
  info_ = link::MakeAdapterInfo(kVirtualHardwareId);
  // present_ follows only whether the folder exists; a missing image file just leaves its slot
  // empty.
  present_ = fs::is_directory(folder_);
  pipes_open_ = present_;
  if (present_) {
    info_.Manufacturer = "Tessa Quillon";
    info_.Product = "Virtual card adapter";
    info_.SerialNumber = folder_;
    info_.DevicePath = device_path_;
    LoadCardPort();
    LoadSmartMedia();
  }
}

std::vector<link::DeviceChange> VirtualAdapter::PollDeviceChanges() {
  std::vector<link::DeviceChange> changes;
  // pulled_ keeps the adapter absent after a FaultPlan unplug, even while the folder exists, until
  // Replug clears it.
  const bool there = fs::is_directory(folder_) && !pulled_;
  if (there && !present_) {
    Connect();
    // Connect reloads both slots before the arrival is reported.
    changes.push_back({true, link::DescribeArrival(info_, "Virtual card adapter"), device_path_});
  } else if (!there && present_) {
    present_ = false;
    pipes_open_ = false;
    changes.push_back({false, std::string(link::kUnplugDescription), device_path_});
  }
  return changes;
}

void VirtualAdapter::SetFaultPlan(FaultPlan plan) {
  faults_ = plan;
  // Transfer numbers in the plan count from here: with 40 transfers done, fail_transfer 3 fails
  // the 43rd transfer overall.
  plan_base_ = transfers_;
}

void VirtualAdapter::Replug() {
  pulled_ = false;
  // Clears the plan too, so an unplug_after that has already fired cannot pull the adapter out
  // again.
  faults_ = {};
  Connect();
}

LinkStatus VirtualAdapter::BeginTransfer() {
  // The delay comes before the count and every check, so even a failing transfer takes the set
  // time.
  if (transfer_time_.count() > 0) std::this_thread::sleep_for(transfer_time_);
  ++transfers_;
  const std::int64_t number = transfers_ - plan_base_;
  // number is 1 for the first transfer after the plan is set. With unplug_after 5, the sixth
  // transfer fails, and every later one too, since present_ stays false.
  if (faults_.unplug_after > 0 && number > faults_.unplug_after) {
    pulled_ = true;
    present_ = false;
    pipes_open_ = false;
  }
  if (!present_ || !pipes_open_) return Fail(LinkError::NotPresent, "the card adapter is not connected");
  if (faults_.interrupt_at > 0 && number == faults_.interrupt_at) std::raise(SIGINT);
  if (faults_.kill_at > 0 && number == faults_.kill_at) std::raise(SIGKILL);
  if (faults_.fail_transfer > 0 && number == faults_.fail_transfer) {
    // Drops any reply and pending write, so the caller must send its command again.
    reply_.reset();
    pending_write_ = PendingWrite::None;
    return Fail(LinkError::TransferFailed, "the card adapter did not complete a transfer");
  }
  return {};
}

void VirtualAdapter::LoadCardPort() {
  // Resets the slot first, so a file removed or resized since the last load is not served from
  // what was loaded before.
  port_card_ = PortCard::None;
  ps2_card_.reset();
  ps1_path_.clear();
  port_problem_.clear();
  const std::string path = folder_ + "/" + kCardPortImage;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return;  // no file: an empty card port
  // The PS1 size is matched exactly before the PS2 size rules run, since those rules would reject
  // it.
  if (size == kPs1ImageBytes) {
    port_card_ = PortCard::Ps1;
    ps1_path_ = path;
    return;
  }
  port_problem_ = CardPortSizeProblem(size);
  if (!port_problem_.empty()) return;
  // A PS2 card here always has 16 pages per block, which the card query reports.
  auto image = FlashImage::Open(path, 16);
  if (!image) {
    port_problem_ = image.message();
    return;
  }
  ps2_card_ = std::move(*image);
  port_card_ = PortCard::Ps2;
  // A 32 MB image opens but cannot describe itself; the card query answers "no pages".
  port_problem_ = CardPortSizeProblem(size);
}

void VirtualAdapter::LoadSmartMedia() {
  smart_media_.reset();
  smart_media_problem_.clear();
  const std::string path = folder_ + "/" + kSmartMediaImage;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return;  // no file: an empty slot
  smart_media_problem_ = SmartMediaSizeProblem(size);
  if (!smart_media_problem_.empty()) return;
  // The size check above has passed, so the device code exists; its geometry gives the block size
  // for the image.
  const auto device_code = link::SmartMediaDeviceCodeFor(static_cast<int>(size / FlashImage::kRecordBytes));
  auto image = FlashImage::Open(path, link::SmartMediaGeometryFor(*device_code).pages_per_block);
  if (!image) {
    smart_media_problem_ = image.message();
    return;
  }
  smart_media_ = std::move(*image);
}

std::string VirtualAdapter::UnusableCard(link::AdapterSlot slot) const {
  return slot == link::AdapterSlot::CardPort ? port_problem_ : smart_media_problem_;
}

std::string VirtualAdapter::ReadOnlyCard(link::AdapterSlot slot) const {
  if (slot == link::AdapterSlot::SmartMedia) {
    return smart_media_ && smart_media_->read_only() ? ReadOnlyImageText(smart_media_->path()) : std::string();
  }
  if (port_card_ == PortCard::Ps2) return ps2_card_ && ps2_card_->read_only() ? ReadOnlyImageText(ps2_card_->path()) : std::string();
  // A PS1 card has no FlashImage, so write permission is checked on the file itself.
  if (port_card_ == PortCard::Ps1 && ::access(ps1_path_.c_str(), W_OK) != 0) return ReadOnlyImageText(ps1_path_);
  return {};
}

void VirtualAdapter::Reply(std::uint8_t fill) {
  // Each reply is a new 512-byte array with every byte set to fill.
  reply_.emplace();
  reply_->fill(fill);
}

void VirtualAdapter::ReplyPage(std::optional<FlashImage>& image, int page) {
  // The reply starts as FFh, erased flash, and stays that way when the slot is empty or the read
  // fails. Only the record's 512 data bytes are sent, never its spare bytes.
  Reply(0xFF);
  if (!image) return;
  std::array<std::uint8_t, FlashImage::kRecordBytes> record{};
  if (image->Read(page, record)) std::copy_n(record.begin(), 512, reply_->begin());
}

LinkStatus VirtualAdapter::SendPacket(std::span<const std::uint8_t, 16> packet) {
  if (auto ok = BeginTransfer(); !ok) return ok;
  std::array<std::uint8_t, 16> bytes{};
  std::copy(packet.begin(), packet.end(), bytes.begin());
  return Execute(bytes);
}

LinkStatus VirtualAdapter::Execute(const std::array<std::uint8_t, 16>& packet) {
  namespace cmd = link::command;
  // Every packet drops an unread reply and an unfinished write, so a command sent before a data
  // phase cancels that write.
  reply_.reset();
  pending_write_ = PendingWrite::None;
  // Page and frame are decoded from bytes 2 and 3 for every packet, whether or not the command
  // uses them.
  const link::PacketArguments arguments{packet[2], packet[3]};
  const int page = static_cast<int>(link::DecodePage(arguments).value);
  const int frame = link::DecodeFrame(arguments).value;

  if (Is(packet, cmd::kReset)) {
    // Only a reset carrying the identify argument replies; a plain reset leaves no reply, and a
    // ReadReply after it fails.
    if (packet[2] == cmd::kIdentifyArgument) {
      Reply(0x00);
      (*reply_)[0] = cmd::kIdentifyReply0;
      (*reply_)[1] = cmd::kIdentifyReply1;
    }
  } else if (Is(packet, cmd::kPS2CardQuery)) {
    LoadCardPort();
    if (port_card_ == PortCard::Ps1) {
      Reply(cmd::kPs1CardMark);
    } else if (port_card_ == PortCard::Ps2) {
      Reply(0x00);
      // For a 512-page image with 16 pages per block, the reply begins 00 02 10 and byte 5 is 2.
      const int units = ps2_card_->pages() / 256;
      // Page size 512 (big-endian), pages per block, then the page count in units of 256, which
      // one byte carries: larger cards cannot describe themselves and answer 0.
      (*reply_)[1] = 0x02;
      (*reply_)[2] = static_cast<std::uint8_t>(ps2_card_->pages_per_block());
      (*reply_)[5] = units <= 255 ? static_cast<std::uint8_t>(units) : 0;
    } else {
      Reply(cmd::kNothingThere);
    }
  } else if (Is(packet, cmd::kSMCardQuery)) {
    LoadSmartMedia();
    if (smart_media_) {
      Reply(0x00);
      (*reply_)[0] = 0xEC;  // maker code
      (*reply_)[1] = *link::SmartMediaDeviceCodeFor(smart_media_->pages());
    } else {
      Reply(cmd::kNothingThere);
    }
  } else if (Is(packet, cmd::kPS2PageRead)) {
    ReplyPage(ps2_card_, page);
  } else if (Is(packet, cmd::kSMPageRead)) {
    ReplyPage(smart_media_, page);
  } else if (Is(packet, cmd::kPS2PageWrite)) {
    // A write command only records its target; the page changes with the WriteData that follows.
    pending_write_ = PendingWrite::Ps2Page;
    pending_target_ = page;
  } else if (Is(packet, cmd::kSMPageWrite)) {
    pending_write_ = PendingWrite::SmPage;
    pending_target_ = page;
  } else if (Is(packet, cmd::kPS2BlockErase) || Is(packet, cmd::kSMBlockErase)) {
    std::optional<FlashImage>& image = Is(packet, cmd::kPS2BlockErase) ? ps2_card_ : smart_media_;
    // An erase gives no reply, and a slot without a card ignores it; the busy delay runs only
    // after a successful erase.
    if (image) {
      if (auto erased = image->EraseBlockOf(page); !erased) return Fail(LinkError::TransferFailed, erased.message());
      if (erase_busy_.count() > 0) std::this_thread::sleep_for(erase_busy_);
    }
  } else if (Is(packet, cmd::kPS1FrameRead)) {
    Reply(cmd::kNothingThere);
    // 1024 frames of 128 bytes make up the 131072-byte PS1 image.
    if (port_card_ == PortCard::Ps1 && frame < 1024) {
      // Bytes past the frame's 128 stay zero; a failed read sets all 512 bytes back to
      // kNothingThere.
      std::fill(reply_->begin(), reply_->end(), 0x00);
      if (!FrameIo(ps1_path_, frame, reply_->data(), false)) reply_->fill(cmd::kNothingThere);
    }
  } else if (Is(packet, cmd::kPS1FrameWrite)) {
    pending_write_ = PendingWrite::Ps1Frame;
    pending_target_ = frame;
  }
  return {};
}

LinkStatus VirtualAdapter::ReadReply(std::span<std::uint8_t> buffer) {
  if (auto ok = BeginTransfer(); !ok) return ok;
  if (!reply_) return Fail(LinkError::TransferFailed, "the card adapter sent no reply");
  // A read shorter than 512 bytes takes the start of the reply; the rest is lost, since the reply
  // is gone after one read.
  if (buffer.size() > reply_->size()) {
    return Fail(LinkError::ShortTransfer, "the card adapter's reply is shorter than the read");
  }
  std::copy_n(reply_->begin(), buffer.size(), buffer.begin());
  reply_.reset();
  return {};
}

LinkStatus VirtualAdapter::WriteData(std::span<const std::uint8_t> buffer) {
  if (auto ok = BeginTransfer(); !ok) return ok;
  return ApplyWrite(buffer);
}

LinkStatus VirtualAdapter::ApplyWrite(std::span<const std::uint8_t> data) {
  // The pending write is cleared before any check, so after a data phase of the wrong size or a
  // failed program, a new write command is needed.
  const PendingWrite pending = std::exchange(pending_write_, PendingWrite::None);
  if (pending == PendingWrite::None) {
    return Fail(LinkError::TransferFailed, "the card adapter was not expecting data");
  }
  if (data.size() != link::kDataPhaseBytes) {
    return Fail(LinkError::ShortTransfer, "a data phase must be 512 bytes");
  }
  const auto page_data = data.first<512>();
  // When the slot holds no card, or the PS1 frame is out of range, programmed stays as
  // constructed, and the data phase returns success with nothing stored.
  Status<ImageError> programmed;
  if (pending == PendingWrite::Ps2Page && ps2_card_) {
    // The card computes and stores the page's ECC itself, so images stay readable by consoles.
    const auto spare = link::Ps2PageSpare(page_data);
    programmed = ps2_card_->Program(pending_target_, page_data, spare);
  } else if (pending == PendingWrite::SmPage && smart_media_) {
    // Only data bytes travel over the link; the spare area stays as the erase left it.
    std::array<std::uint8_t, 16> untouched;
    untouched.fill(0xFF);
    programmed = smart_media_->Program(pending_target_, page_data, untouched);
  } else if (pending == PendingWrite::Ps1Frame && port_card_ == PortCard::Ps1 && pending_target_ < 1024) {
    std::array<std::uint8_t, 128> frame{};
    // Only the first 128 of the 512 data-phase bytes form the PS1 frame.
    std::copy_n(data.begin(), 128, frame.begin());
    if (!FrameIo(ps1_path_, pending_target_, frame.data(), true)) {
      // A failed write to a file the user may not write is reported with the read-only text
      // instead of a plain failure.
      const bool read_only = ::access(ps1_path_.c_str(), W_OK) != 0;
      return Fail(LinkError::TransferFailed,
                  read_only ? ReadOnlyImageText(ps1_path_) : "the card image '" + ps1_path_ + "' could not be written");
    }
  }
  if (!programmed) return Fail(LinkError::TransferFailed, programmed.message());
  return {};
}

}  // namespace tq::vadapter
