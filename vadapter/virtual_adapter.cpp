#include "vadapter/virtual_adapter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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

bool Is(const std::array<std::uint8_t, 16>& packet, link::command::Code code) {
  return packet[0] == code.code && packet[1] == code.sub;
}

bool FrameIo(const std::string& path, int frame, std::uint8_t* bytes, bool write) {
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
  const bool there = fs::is_directory(folder_) && !pulled_;
  if (there && !present_) {
    Connect();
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
  plan_base_ = transfers_;
}

void VirtualAdapter::Replug() {
  pulled_ = false;
  faults_ = {};
  Connect();
}

LinkStatus VirtualAdapter::BeginTransfer() {
  ++transfers_;
  const std::int64_t number = transfers_ - plan_base_;
  if (faults_.unplug_after > 0 && number > faults_.unplug_after) {
    pulled_ = true;
    present_ = false;
    pipes_open_ = false;
  }
  if (!present_ || !pipes_open_) return Fail(LinkError::NotPresent, "the card adapter is not connected");
  if (faults_.fail_transfer > 0 && number == faults_.fail_transfer) {
    reply_.reset();
    pending_write_ = PendingWrite::None;
    return Fail(LinkError::TransferFailed, "the card adapter did not complete a transfer");
  }
  return {};
}

void VirtualAdapter::LoadCardPort() {
  port_card_ = PortCard::None;
  ps2_card_.reset();
  ps1_path_.clear();
  const std::string path = folder_ + "/" + kCardPortImage;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return;
  if (size == kPs1ImageBytes) {
    port_card_ = PortCard::Ps1;
    ps1_path_ = path;
  } else if (size > 0 && size % kPs2ImageUnitBytes == 0) {
    if (auto image = FlashImage::Open(path, 16); image) {
      ps2_card_ = std::move(*image);
      port_card_ = PortCard::Ps2;
    }
  }
}

void VirtualAdapter::LoadSmartMedia() {
  smart_media_.reset();
  const std::string path = folder_ + "/" + kSmartMediaImage;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || size % FlashImage::kRecordBytes != 0) return;
  const int pages = static_cast<int>(size / FlashImage::kRecordBytes);
  const auto device_code = link::SmartMediaDeviceCodeFor(pages);
  if (!device_code) return;
  if (auto image = FlashImage::Open(path, link::SmartMediaGeometryFor(*device_code).pages_per_block); image) {
    smart_media_ = std::move(*image);
  }
}

void VirtualAdapter::Reply(std::uint8_t fill) {
  reply_.emplace();
  reply_->fill(fill);
}

void VirtualAdapter::ReplyPage(std::optional<FlashImage>& image, int page) {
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
  reply_.reset();
  pending_write_ = PendingWrite::None;
  const link::PacketArguments arguments{packet[2], packet[3]};
  const int page = static_cast<int>(link::DecodePage(arguments).value);
  const int frame = link::DecodeFrame(arguments).value;

  if (Is(packet, cmd::kReset)) {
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
    pending_write_ = PendingWrite::Ps2Page;
    pending_target_ = page;
  } else if (Is(packet, cmd::kSMPageWrite)) {
    pending_write_ = PendingWrite::SmPage;
    pending_target_ = page;
  } else if (Is(packet, cmd::kPS2BlockErase) || Is(packet, cmd::kSMBlockErase)) {
    std::optional<FlashImage>& image = Is(packet, cmd::kPS2BlockErase) ? ps2_card_ : smart_media_;
    if (image && !image->EraseBlockOf(page)) {
      return Fail(LinkError::TransferFailed, "the card image could not be erased");
    }
  } else if (Is(packet, cmd::kPS1FrameRead)) {
    Reply(cmd::kNothingThere);
    if (port_card_ == PortCard::Ps1 && frame < 1024) {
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
  const PendingWrite pending = std::exchange(pending_write_, PendingWrite::None);
  if (pending == PendingWrite::None) {
    return Fail(LinkError::TransferFailed, "the card adapter was not expecting data");
  }
  if (data.size() != link::kDataPhaseBytes) {
    return Fail(LinkError::ShortTransfer, "a data phase must be 512 bytes");
  }
  const auto page_data = data.first<512>();
  bool written = true;
  if (pending == PendingWrite::Ps2Page && ps2_card_) {
    // The card computes and stores the page's ECC itself, so images stay readable by consoles.
    const auto spare = link::Ps2PageSpare(page_data);
    written = ps2_card_->Program(pending_target_, page_data, spare).ok();
  } else if (pending == PendingWrite::SmPage && smart_media_) {
    // Only data bytes travel over the link; the spare area stays as the erase left it.
    std::array<std::uint8_t, 16> untouched;
    untouched.fill(0xFF);
    written = smart_media_->Program(pending_target_, page_data, untouched).ok();
  } else if (pending == PendingWrite::Ps1Frame && port_card_ == PortCard::Ps1 && pending_target_ < 1024) {
    std::array<std::uint8_t, 128> frame{};
    std::copy_n(data.begin(), 128, frame.begin());
    written = FrameIo(ps1_path_, pending_target_, frame.data(), true);
  }
  if (!written) return Fail(LinkError::TransferFailed, "the card image could not be written");
  return {};
}

}  // namespace tq::vadapter
