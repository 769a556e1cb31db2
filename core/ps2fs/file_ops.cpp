/*
 * Moves single entries between PC streams and a mounted card: importing a file or saver directory
 * from a save-file stream, importing one in place of an existing entry, copying a file out to the
 * PC, and deleting one. An import first reads and checks the header with ReadHeader, before
 * anything is allocated. It then finds a free slot or reuses the old one, writes the header into
 * that slot, and grows the chain one cluster at a time through the FAT table while the data goes
 * through the block cache. Last it recounts the parent directory and writes the FAT back. Nothing
 * reaches the card until Commit flushes the cache. ClustersAfterSaverDirectory sizes a whole saver
 * ahead of time, and the Create*FromStream methods hand that count to FindFreeSlot.
 */
#include "core/ps2fs/card_volume.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>

#include "core/common/shown_name.h"

namespace tq::ps2fs {
using namespace layout;

namespace {

using Header = EntryHeaderBytes;

// Any short read, including one that hits the end of the stream, becomes FileTooShort naming
// `what`. The stream is left in its failed state.
FsStatus ReadExact(std::istream& stream, std::uint8_t* data, std::size_t bytes, const std::string& what) {
  stream.read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(bytes));
  if (static_cast<std::size_t>(stream.gcount()) != bytes) {
    return Fail(FsError::FileTooShort, "The file ends inside " + what + "; it is shorter than its headers announce.");
  }
  return {};
}

// Tests the stream state after the write, so any failure flag set on the stream, even an earlier
// one, is reported as FileIo.
FsStatus WriteAll(std::ostream& stream, const std::uint8_t* data, std::size_t bytes) {
  stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(bytes));
  if (!stream) return Fail(FsError::FileIo, "Writing the PC file failed; check the free space of its disk.");
  return {};
}

// Reads up to the first zero within kMaxNameChars bytes. A field with no zero in that range yields
// exactly kMaxNameChars characters.
std::string HeaderName(const Header& header) {
  const char* name = reinterpret_cast<const char*>(header.data() + kNameOffset);
  return std::string(name, strnlen(name, kMaxNameChars));
}

// A save file comes from anywhere; a name the card's own driver would never write ("", "a/b", a
// name running past its 32-byte field) could not be opened on the console and would name a path,
// not a file, when the entry is copied to the PC.
FsStatus CheckName(const Header& header) {
  const auto* field = header.data() + kNameOffset;
  const std::size_t field_bytes = sizeof(Ps2DirEntry::name);
  // The length is the index of the first zero in the field, or field_bytes when there is none. For
  // example, a field holding "AB" and then zeros gives 2.
  const std::size_t length = static_cast<std::size_t>(std::find(field, field + field_bytes, 0) - field);
  if (length == 0) {
    return Fail(FsError::BadSaveFile, "The save file holds an entry without a name; the save file is damaged.");
  }
  const std::string name(reinterpret_cast<const char*>(field), length);
  // A name that fills the whole field has no terminating zero, so it is refused as too long.
  if (length == field_bytes) {
    return Fail(FsError::BadSaveFile, "The save file holds an entry whose name \"" + ShownName(name) +
                                          "\" is longer than the 31 characters a card name may have; the save "
                                          "file is damaged.");
  }
  // Bytes 0x80 and above pass. Only control characters, DEL and the three listed characters are
  // refused.
  const bool unusable = std::any_of(field, field + length, [](std::uint8_t c) {
    return c < 0x20 || c == 0x7F || c == '/' || c == '?' || c == '*';
  });
  if (unusable) {
    return Fail(FsError::BadSaveFile, "The save file holds an entry named \"" + ShownName(name) +
                                          "\"; a name on the card cannot hold '/', '?', '*' or control "
                                          "characters. The save file is damaged.");
  }
  return {};
}

// The checks a header must pass before anything is allocated for it.
FsStatus CheckHeader(const Header& header, bool want_directory) {
  // CheckName runs first, so HeaderName below always sees a name of one or more characters that
  // ends inside the field.
  if (auto named = CheckName(header); !named) return named;
  const std::string name = HeaderName(header);
  // A nonzero 16-bit word at offset 2 is taken as the unused mark.
  if (LoadLe16(header.data() + 2) != 0) {
    return Fail(FsError::BadSaveFile, "The header of \"" + name + "\" is marked unused; the save file is damaged.");
  }
  // "." and ".." are read later as one cluster of the saver, never as headers of their own, so
  // they are refused here.
  if (name == "." || name == "..") {
    return Fail(FsError::BadSaveFile, "The save file holds an entry named \"" + name +
                                          "\" where a saver or a file was expected; the save file is damaged.");
  }
  // The directory bit of mode byte 0 must match what the caller expects.
  const bool directory = (header[0] & kModeDirectory) != 0;
  if (directory != want_directory) {
    return Fail(FsError::BadSaveFile, "\"" + name + "\" is " + (directory ? "a directory" : "a file") +
                                          " where the save file should hold " +
                                          (want_directory ? "a saver directory" : "a file") + ".");
  }
  return {};
}

// A replace keeps the slot, and with it the name its directory lists.
FsStatus CheckReplacedName(const Header& header, const std::string* required_name) {
  // A null required_name means a plain create. Otherwise the names must be equal byte for byte.
  if (required_name == nullptr || HeaderName(header) == *required_name) return {};
  return Fail(FsError::WrongEntry, "The save file holds \"" + ShownName(HeaderName(header)) + "\", not \"" +
                                       ShownName(*required_name) + "\", which it was to replace.");
}

// Rounds up: 0 gives 0, 1 gives 1, and kClusterBytes + 1 gives 2.
std::uint64_t ClustersFor(std::uint64_t length) { return (length + kClusterBytes - 1) / kClusterBytes; }

// Whether `bytes` more can be read from the stream: false where it cannot tell (not seekable).
bool StreamHolds(std::istream& stream, std::uint64_t bytes) {
  // A negative position means the stream cannot be sought, so the answer is false.
  const auto here = stream.tellg();
  if (here < 0) return false;
  stream.seekg(0, std::ios::end);
  const auto end = stream.tellg();
  // Clears any flags the seek to the end set, so the seek back to `here` takes effect.
  stream.clear();
  stream.seekg(here);
  return end >= here && static_cast<std::uint64_t>(end - here) >= bytes;
}

// What a saver stream needs on the card past its directory's first cluster: the directory's further
// clusters and every file's, read from its headers without taking anything from the stream. None
// when the stream cannot be looked ahead in, or ends before its headers say it does: the import
// then finds that out itself, before anything is committed.
}  // namespace

std::optional<std::uint64_t> ClustersAfterSaverDirectory(std::istream& in) {
  // The position is restored on every path, with the flags cleared, so the import reads from where
  // it started.
  const std::istream::pos_type start = in.tellg();
  if (start < 0) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::istream::pos_type end_position = in.tellg();
  std::optional<std::uint64_t> clusters;
  if (end_position >= start) {
    const auto end = static_cast<std::uint64_t>(end_position - start);
    std::array<std::uint8_t, kEntryBytes> header{};
    const auto read_header = [&](std::uint64_t at) {
      // A header that would run past the end of the stream makes the count unknown, and the
      // function returns nullopt.
      if (at + header.size() > end) return false;
      in.clear();
      in.seekg(start + static_cast<std::streamoff>(at));
      in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
      return static_cast<std::size_t>(in.gcount()) == header.size();
    };
    if (read_header(0) && CheckHeader(header, true)) {
      const std::uint32_t entries = LoadLe32(header.data() + kLengthOffset);
      std::uint64_t at = 3 * kEntryBytes;  // past the directory's header and its "." and ".."
      // The count includes "." and "..", and one cluster holds two entries, so the directory takes
      // (entries + 1) / 2 clusters. The first of these is not counted. For example, 5 entries give
      // 3 − 1 = 2 further clusters. A count below 2 leaves `whole` false, so the result is
      // nullopt.
      std::uint64_t total = entries >= 2 ? (std::uint64_t{entries} + 1) / 2 - 1 : 0;
      bool whole = entries >= 2 && at <= end;
      for (std::uint32_t i = 2; whole && i < entries; ++i) {
        // A header the import would refuse is refused before anything is written, by the import.
        whole = read_header(at) && CheckHeader(header, false);
        if (!whole) break;
        // Data is rounded up to whole clusters, because the stream holds every cluster in full. A
        // file of length 0 still counts one cluster on the card, but its stream part is only its
        // header.
        const std::uint64_t data = (std::uint64_t{LoadLe32(header.data() + kLengthOffset)} + kClusterBytes - 1) / kClusterBytes;
        total += std::max<std::uint64_t>(1, data);
        at += kEntryBytes + data * kClusterBytes;
        // Data that would run past the end of the stream makes the whole result nullopt.
        whole = at <= end;
      }
      if (whole) clusters = total;
    }
  }
  in.clear();
  in.seekg(start);
  return clusters;
}

// The header of the next file or directory of the stream, with every check it must pass before
// anything is allocated or written for it.
FsStatus TCardVolume::ReadHeader(std::istream& stream, Header& header, bool want_directory,
                                 const std::string* required_name) {
  const char* what = want_directory ? "the saver's header" : "a file header";
  // The checks run in order: the read, then the structure of the header, then the name a replace
  // must keep.
  if (auto read = ReadExact(stream, header.data(), header.size(), what); !read) return read;
  if (auto checked = CheckHeader(header, want_directory); !checked) return checked;
  if (auto named = CheckReplacedName(header, required_name); !named) return named;
  const std::uint32_t length = LoadLe32(header.data() + kLengthOffset);
  if (!want_directory) {
    // ClusterLimit counts every cluster on the card, used or free. This is only a coarse bound
    // that needs no FAT walk.
    if (ClustersFor(length) > fat_.ClusterLimit()) {
      return Fail(FsError::CardFull, "The file \"" + HeaderName(header) + "\" (" + std::to_string(length) +
                                         " bytes) is larger than the card.");
    }
    return {};
  }
  // For a directory, the length field counts its entries, including "." and "..".
  if (length < 2) {
    return Fail(FsError::BadSaveFile, "The saver \"" + HeaderName(header) + "\" announces " + std::to_string(length) +
                                          " entries, fewer than its \".\" and \"..\"; the save file is damaged.");
  }
  // Each entry takes a 512-byte header in the file, so a count this large is never held.
  if (length > static_cast<std::uint32_t>(INT32_MAX)) {
    return Fail(FsError::BadSaveFile, "The saver \"" + HeaderName(header) + "\" announces " + std::to_string(length) +
                                          " entries, more than any save file holds; the save file is damaged.");
  }
  return {};
}

// Recounts the entries of the directory `context` names by walking its chain from firstCluster. It
// stores that count as the length in the entry at lengthCluster and lengthOffset.
FsStatus TCardVolume::StoreEntryCount(const TfileIP& context) {
  auto directory = ContextOf(context);
  if (!directory) return directory.failure();
  auto count = CountEntriesFrom(directory->firstCluster);
  if (!count) return count.failure();
  return StoreLength(directory->lengthCluster, directory->lengthOffset, *count);
}

FsStatus TCardVolume::CreateFileFromStream(std::istream& stream, TfileIP& context,
                                           std::optional<std::uint64_t> clusters_after) {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  Header header{};
  if (auto read = ReadHeader(stream, header, false, nullptr); !read) return read;
  // The slot may be made part of its folder in a commit of its own; only for a file known to be
  // whole, so that a file cut short changes nothing on the card.
  std::optional<std::uint64_t> needed;
  const std::uint64_t data_clusters = ClustersFor(LoadLe32(header.data() + kLengthOffset));
  // When the stream cannot be sought or holds too little, `needed` stays nullopt. For example, 3
  // data clusters plus 10 clusters after give 13.
  if (clusters_after && StreamHolds(stream, data_clusters * kClusterBytes)) {
    needed = std::max<std::uint64_t>(1, data_clusters) + *clusters_after;  // a file of length 0 owns one
  }
  ClusterBuffer slot_cluster{};
  auto slot = FindFreeSlot(context, slot_cluster, needed);
  if (!slot) return slot.failure();
  return CreateFileInSlot(stream, header, context, *slot, slot_cluster);
}

FsStatus TCardVolume::CreateFileInPlaceOf(std::istream& stream, const TfileIP& old, TfileIP& context) {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  // Only a live file can be replaced, and the new header must carry the old one's name.
  if (!old.IsLiveFile()) return Fail(FsError::WrongEntry, "\"" + old.name + "\" is not a file that can be replaced.");
  Header header{};
  if (auto read = ReadHeader(stream, header, false, &old.name); !read) return read;
  auto slot = SlotOfEntry(old);
  if (!slot) return slot.failure();
  ClusterBuffer slot_cluster{};
  // Re-reads the slot's cluster so the new header is placed into that cluster's current content.
  if (auto read = CachedRead(slot->cluster, slot_cluster); !read) return read;
  return CreateFileInSlot(stream, header, context, *slot, slot_cluster);
}

// The slot gets the header, with its first cluster filled in, before any data is read. The chain
// then grows only between clusters, so it holds max(1, clusters) clusters. A failure part-way
// returns at once, and nothing is committed here.
FsStatus TCardVolume::CreateFileInSlot(std::istream& stream, Header& header, TfileIP& context, const FreeSlot& slot,
                                       ClusterSpan slot_cluster) {
  const std::uint32_t length = LoadLe32(header.data() + kLengthOffset);
  const std::uint64_t clusters = ClustersFor(length);

  // A file of length 0 still owns one cluster, which is never written.
  auto first = fat_.AllocChain();
  if (!first) return first.failure();
  StoreLe32(header.data() + kFirstClusterOffset, *first);
  std::copy(header.begin(), header.end(), slot_cluster.begin() + slot.offset);
  if (auto written = CachedWrite(slot.cluster, slot_cluster); !written) return written;

  ClusterBuffer data{};
  std::uint32_t current = *first;
  for (std::uint64_t i = 0; i < clusters; ++i) {
    // Each step reads a whole cluster. Even a file 1 byte long needs a full cluster in the stream.
    if (auto read = ReadExact(stream, data.data(), data.size(), "the data of \"" + HeaderName(header) + "\"");
        !read) {
      return read;
    }
    if (auto written = CachedWrite(current, data); !written) return written;
    // No extension after the last cluster, so it stays the chain's end as AllocChain or
    // ExtendChain left it.
    if (i + 1 < clusters) {
      auto next = fat_.ExtendChain(current);
      if (!next) return next.failure();
      current = *next;
    }
  }

  // The parent's count is recomputed only after its slot is filled, and then the FAT goes through
  // the cache.
  if (auto counted = StoreEntryCount(context); !counted) return counted;
  return WriteFatBack();
}

FsResult<std::int32_t> TCardVolume::CreateDirFromStream(std::istream& stream, TfileIP& context,
                                                        std::optional<std::uint64_t> clusters_after) {
  if (auto mounted = RequireMounted(); !mounted) return mounted.failure();
  Header header{};
  if (auto read = ReadHeader(stream, header, true, nullptr); !read) return read.failure();
  ClusterBuffer slot_cluster{};
  std::optional<std::uint64_t> needed;
  // A saver needs its first cluster plus what the look-ahead found. Without a look-ahead, `needed`
  // stays nullopt.
  if (clusters_after) needed = 1 + *clusters_after;  // the directory's first cluster, then the rest
  auto slot = FindFreeSlot(context, slot_cluster, needed);
  if (!slot) return slot.failure();
  return CreateDirInSlot(stream, header, context, *slot, slot_cluster);
}

FsResult<std::int32_t> TCardVolume::CreateDirInPlaceOf(std::istream& stream, const TfileIP& old, TfileIP& context) {
  if (auto mounted = RequireMounted(); !mounted) return mounted.failure();
  // The entry must be a saver directory and present.
  if (!old.IsSaverDirectory() || old.absent) {
    return Fail(FsError::WrongEntry, "\"" + old.name + "\" is not a saver directory that can be replaced.");
  }
  Header header{};
  if (auto read = ReadHeader(stream, header, true, &old.name); !read) return read.failure();
  auto slot = SlotOfEntry(old);
  if (!slot) return slot.failure();
  ClusterBuffer slot_cluster{};
  if (auto read = CachedRead(slot->cluster, slot_cluster); !read) return read.failure();
  return CreateDirInSlot(stream, header, context, *slot, slot_cluster);
}

FsResult<std::int32_t> TCardVolume::CreateDirInSlot(std::istream& stream, Header& header, TfileIP& context,
                                                    const FreeSlot& slot, ClusterSpan slot_cluster) {
  // The announced count is kept before the length field is overwritten with 2. ReadHeader refuses
  // counts above INT32_MAX, so the cast keeps the value.
  const auto entries = static_cast<std::int32_t>(LoadLe32(header.data() + kLengthOffset));

  auto new_cluster = fat_.AllocChain();
  if (!new_cluster) return new_cluster.failure();
  // The directory starts with "." and ".." only; each file created in it raises its length.
  StoreLe32(header.data() + kLengthOffset, 2);
  StoreLe32(header.data() + kFirstClusterOffset, *new_cluster);
  std::copy(header.begin(), header.end(), slot_cluster.begin() + slot.offset);
  if (auto written = CachedWrite(slot.cluster, slot_cluster); !written) return written.failure();

  ClusterBuffer dots{};
  // "." and ".." come from the stream as one cluster. Only the first header of that cluster gets
  // the slot's index.
  if (auto read = ReadExact(stream, dots.data(), dots.size(), "the saver's \".\" and \"..\" headers"); !read) {
    return read.failure();
  }
  StoreLe32(dots.data() + kEntryIndexOffset, slot.index);
  if (auto written = CachedWrite(*new_cluster, dots); !written) return written.failure();

  // The directory the new one was made in gets its new slot count.
  if (auto counted = StoreEntryCount(context); !counted) return counted.failure();
  if (auto written = WriteFatBack(); !written) return written.failure();

  // `context` is replaced by a record of the new directory, so the files that follow are created
  // inside it.
  TfileIP directory;
  directory.name = HeaderName(header);
  directory.firstCluster = *new_cluster;
  directory.dotCluster = *new_cluster;
  directory.dotOffset = 0;
  directory.parentEntryCluster = slot.cluster;
  directory.parentEntryOffset = slot.offset;
  directory.entryCluster = slot.cluster;
  directory.entryOffset = slot.offset;
  std::copy_n(header.begin(), directory.entryHead.size(), directory.entryHead.begin());
  context = directory;
  // The return value is the number of file entries the stream still holds for this saver.
  return entries - 2;
}

// Reads `current` into `buffer`, then moves `current` along the FAT. An end-of-chain entry sets
// kEndOfChain, and an entry without the in-use bit sets kFreeEntry. On the next call either value
// returns false without reading.
FsResult<bool> TCardVolume::NextDataCluster(std::uint32_t& current, ClusterSpan buffer) {
  if (current == kEndOfChain || current == kFreeEntry) return false;
  if (auto read = ReadCluster(current, buffer); !read) return read.failure();
  const std::uint32_t value = fat_.Get(current);
  if (value == kEndOfChain) {
    current = kEndOfChain;
  } else if ((value & kInUseBit) == 0) {
    current = kFreeEntry;
  } else {
    current = value & kLinkMask;
  }
  return true;
}

FsStatus TCardVolume::WriteEntryToStream(std::ostream& stream, const TfileIP& record,
                                         const std::function<void()>& after_cluster) {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  const Header header = BuildEntryHeader(record);
  // A directory's dot entry is written as its header alone, before the live-file test.
  if (record.isDir && record.IsDotEntry()) return WriteAll(stream, header.data(), header.size());
  if (!record.IsLiveFile()) {
    return Fail(FsError::WrongEntry, "\"" + record.name + "\" is not a file that can be written out.");
  }

  // Only the clusters the length needs: a reader takes exactly those, whatever else the chain holds.
  const std::uint64_t needed = ClustersFor(record.Length());
  if (needed > 0) {
    auto chain = fat_.FollowChain(record.firstCluster, needed);
    if (!chain) return chain.failure();
    if (chain->size() < needed) {
      return Fail(FsError::Corrupt, "The file \"" + record.name + "\" is " + std::to_string(record.Length()) +
                                        " bytes long but its cluster chain holds only " +
                                        std::to_string(chain->size()) + " clusters; the card is damaged.");
    }
  }
  if (auto written = WriteAll(stream, header.data(), header.size()); !written) return written;
  ClusterBuffer data{};
  std::uint32_t current = record.firstCluster;
  for (std::uint64_t i = 0; i < needed; ++i) {
    auto stepped = NextDataCluster(current, data);
    if (!stepped) return stepped.failure();
    if (auto written = WriteAll(stream, data.data(), data.size()); !written) return written;
    // Called once after each cluster reaches the stream.
    if (after_cluster) after_cluster();
  }
  return {};
}

FsStatus TCardVolume::ImportEntry(std::istream& in, TfileIP& context) {
  // Passing 0 means the file's own clusters are the whole need, when the stream is seekable and
  // holds them.
  if (auto created = CreateFileFromStream(in, context, 0); !created) return created;
  return Commit();
}

FsStatus TCardVolume::DeleteEntry(const TfileIP& record) {
  if (auto mounted = RequireMounted(); !mounted) return mounted;
  // Directories and absent entries are refused.
  if (record.isDir || record.absent) {
    return Fail(FsError::WrongEntry, "\"" + record.name + "\" is not a file that can be deleted on its own.");
  }
  if (auto removed = RemoveEntry(record); !removed) return removed;
  // The directory is recounted through the record itself after the removal, and only then
  // committed.
  if (auto counted = StoreEntryCount(record); !counted) return counted;
  return Commit();
}

FsStatus TCardVolume::Commit() {
  // Committed runs only once the cache commit succeeds.
  if (auto committed = cache_.CommitCache(); !committed) return committed;
  Committed();
  return {};
}

FsStatus TCardVolume::ExportFile(std::ostream& entry_file, const TfileIP& record) {
  // Unlike WriteEntryToStream, this refuses any record that fails IsLiveFile, dot entries
  // included.
  if (!record.IsLiveFile()) {
    return Fail(FsError::WrongEntry, "\"" + record.name + "\" is not a file that can be copied to the PC.");
  }
  return WriteEntryToStream(entry_file, record);
}

}  // namespace tq::ps2fs
