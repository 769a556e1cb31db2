#include "core/ps2fs/fs_check_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/ps2fs/card_layout.h"

namespace tq::ps2fs {
using namespace layout;

namespace {

constexpr std::size_t kMaxDepth = 64;
constexpr int kNoOwner = -1;
constexpr std::size_t kNamedClusters = 8;  // lost chains named one by one before "and N more"

bool InUse(std::uint32_t value) { return (value & kInUseBit) != 0; }

using ClusterBuffer = std::array<std::uint8_t, kClusterBytes>;

struct Entry {
  std::uint16_t mode = 0;
  std::uint32_t length = 0;
  std::uint32_t cluster = 0;
  std::string name;

  bool Live() const { return mode != 0xFFFF && (mode & kModeExists) != 0; }
  bool Directory() const { return (mode & kModeDirectory) != 0; }
};

Entry DecodeEntry(const std::uint8_t* bytes) {
  Entry entry;
  entry.mode = LoadLe16(bytes);
  entry.length = LoadLe32(bytes + kLengthOffset);
  entry.cluster = LoadLe32(bytes + kFirstClusterOffset);
  const char* name = reinterpret_cast<const char*>(bytes + kNameOffset);
  entry.name.assign(name, strnlen(name, 32));
  return entry;
}

class Walker {
 public:
  Walker(CheckReader& reader, const CardTables& tables, FsCheckReport& report)
      : reader_(reader), tables_(tables), report_(report), owner_(tables.cluster_limit, kNoOwner) {}

  FsStatus Run() {
    if (tables_.root_cluster >= tables_.cluster_limit) {
      Add(FsDamage::OutsideCard, "The superblock places the root directory at cluster " +
                                     std::to_string(tables_.root_cluster) + ", outside the card.");
      return {};
    }
    // The root's length lies in its own "." entry.
    ClusterBuffer first{};
    if (auto read = ReadCluster(tables_.root_cluster, first); !read) return read;
    const Entry dot = DecodeEntry(first.data());
    const Slot length_at{tables_.root_cluster, 0};
    if (auto walked = WalkDirectory("the root directory", "", tables_.root_cluster, dot.length, length_at, 0); !walked) {
      return walked;
    }
    CollectLost();
    return {};
  }

 private:
  // The names of the findings start with "the file ..."; a finding is a sentence.
  void Add(FsDamage kind, std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    report_.findings.push_back({kind, std::move(text)});
  }

  FsStatus ReadCluster(std::uint32_t relative, ClusterBuffer& out) {
    const int page = static_cast<int>((relative + tables_.alloc_offset) * kPagesPerCluster);
    link::PageRecord record{};
    for (int half = 0; half < kPagesPerCluster; ++half) {
      if (auto read = reader_.Read(page + half, record); !read) return read;
      std::copy_n(record.begin(), kPageDataBytes, out.begin() + half * kPageDataBytes);
    }
    return {};
  }

  // Follows the chain of `what` from `first`, claiming each cluster for it. Stops at the end of the
  // chain or at the first damage, which it reports.
  std::vector<std::uint32_t> Claim(const std::string& what, std::uint32_t first) {
    std::vector<std::uint32_t> chain;
    const int me = static_cast<int>(owners_.size());
    owners_.push_back(what);
    if (first >= tables_.cluster_limit) {
      Add(FsDamage::OutsideCard, what + " starts at cluster " + std::to_string(first) + ", outside the card.");
      return chain;
    }
    std::uint32_t current = first;
    while (true) {
      if (owner_[current] == me) {
        Add(FsDamage::Loop, "The chain of " + what + " loops back to cluster " + std::to_string(current) + ".");
        break;
      }
      if (owner_[current] != kNoOwner) {
        Add(FsDamage::CrossLinked, "Cluster " + std::to_string(current) + " belongs to both " +
                                       owners_[static_cast<std::size_t>(owner_[current])] + " and " + what + ".");
        break;
      }
      owner_[current] = me;
      chain.push_back(current);
      const std::uint32_t value = tables_.fat[current];
      if (!InUse(value)) {
        Add(FsDamage::FreeInUse, "Cluster " + std::to_string(current) + " of " + what +
                                     " is marked free in the FAT; the next save written may take it.");
        break;
      }
      if (value == kEndOfChain) break;
      const std::uint32_t next = value & kLinkMask;
      if (next >= tables_.cluster_limit) {
        Add(FsDamage::OutsideCard, "The chain of " + what + " links cluster " + std::to_string(current) +
                                       " to cluster " + std::to_string(next) + ", outside the card.");
        break;
      }
      current = next;
    }
    return chain;
  }

  // Where an entry lies: its cluster and its offset in it.
  struct Slot {
    std::uint32_t cluster = 0;
    std::uint16_t offset = 0;
  };

  FsStatus WalkDirectory(const std::string& what, const std::string& path, std::uint32_t first,
                         std::uint32_t length, Slot length_at, std::size_t depth) {
    if (depth >= kMaxDepth) {
      Add(FsDamage::Unreadable, what + " lies deeper than " + std::to_string(kMaxDepth) +
                                    " folders; what is below it was not checked.");
      return {};
    }
    const std::size_t found_before = report_.findings.size();
    const std::vector<std::uint32_t> chain = Claim(what, first);
    const bool chain_sound = report_.findings.size() == found_before;
    // A length past the chain is read as far as the chain goes, as the listing does. The entries the
    // length counts beyond it are out of reach, and the clusters they own would look lost: freeing
    // those could throw away saves, so this is damage a repair leaves alone.
    const std::size_t slots = std::min<std::size_t>(length, chain.size() * 2);
    if (chain_sound && slots < length) {
      Add(FsDamage::ShortChain, what + " counts " + std::to_string(length) + " entries, but its chain ends after " +
                                    std::to_string(chain.size()) + " cluster(s), which hold " +
                                    std::to_string(chain.size() * 2) + ".");
    }
    ClusterBuffer cluster{};
    std::vector<std::string> names;
    for (std::size_t slot = 0; slot < slots; ++slot) {
      if (slot % 2 == 0) {
        if (auto read = ReadCluster(chain[slot / 2], cluster); !read) return read;
      }
      const Entry entry = DecodeEntry(cluster.data() + (slot % 2) * kEntryBytes);
      if (slot < 2) {
        const char* expected = slot == 0 ? "." : "..";
        if (!entry.Live() || !entry.Directory() || entry.name != expected) {
          Add(FsDamage::BadDotEntry, what + " holds \"" + entry.name + "\" (mode " + Hex(entry.mode) +
                                         ") where its \"" + expected + "\" entry belongs.");
        }
        continue;
      }
      if (entry.mode == 0xFFFF) {
        // A console writes an entry by programming its whole block; an erased slot where the length
        // counts an entry is a rewrite cut short, and the entry it held may have owned clusters
        // that now look lost.
        Add(FsDamage::ErasedEntry, what + " holds an erased slot at entry " + std::to_string(slot) +
                                       ", inside its length: a write to it was cut short and what it held is gone.");
        continue;
      }
      if (!entry.Live()) continue;
      names.push_back(entry.name);
      const Slot at{chain[slot / 2], static_cast<std::uint16_t>((slot % 2) * kEntryBytes)};
      if (auto walked = WalkEntry(entry, path, at, depth); !walked) return walked;
    }
    if (!chain_sound || slots < length) return {};
    return WalkPastLength(what, path, chain, length, length_at, names, depth);
  }

  // The slots of a folder's chain past its length. A write that adds an entry there and is cut
  // before the length counts it leaves an entry the listing does not show but whose clusters are in
  // use; a chain that grew and was cut before anything was written there leaves empty clusters.
  // Entries there are walked like the others, so that what they hold never looks lost.
  FsStatus WalkPastLength(const std::string& what, const std::string& path, const std::vector<std::uint32_t>& chain,
                          std::uint32_t length, Slot length_at, const std::vector<std::string>& names,
                          std::size_t depth) {
    const std::size_t found_before = report_.findings.size();
    std::size_t counted = length;  // slots a repair makes the length count
    bool whole = true;             // every entry past the length may be counted in as it is
    bool erased_between = false;   // an erased slot lies between the length and an entry
    std::vector<std::string> seen = names;
    ClusterBuffer cluster{};
    for (std::size_t slot = length; slot < chain.size() * 2; ++slot) {
      if (slot == length || slot % 2 == 0) {
        if (auto read = ReadCluster(chain[slot / 2], cluster); !read) return read;
      }
      const Entry entry = DecodeEntry(cluster.data() + (slot % 2) * kEntryBytes);
      if (!entry.Live()) {
        if (entry.mode == 0xFFFF) erased_between = true;
        continue;
      }
      const std::size_t findings_before = report_.findings.size();
      const Slot at{chain[slot / 2], static_cast<std::uint16_t>((slot % 2) * kEntryBytes)};
      if (auto walked = WalkEntry(entry, path, at, depth); !walked) return walked;
      const bool taken = std::find(seen.begin(), seen.end(), entry.name) != seen.end();
      const bool sound = report_.findings.size() == findings_before && !taken && !erased_between && entry.name != "." &&
                         entry.name != "..";
      seen.push_back(entry.name);
      const std::string where = what + " holds \"" + entry.name + "\" at entry " + std::to_string(slot) +
                                ", past its length of " + std::to_string(length) +
                                " entries: a write that added it was cut short before the length counted it";
      if (sound) {
        Add(FsDamage::EntryPastLength, where + ". What it holds is whole; a repair makes the folder count it.");
        counted = slot + 1;
      } else {
        whole = false;
        Add(FsDamage::BrokenEntryPastLength,
            where + (taken ? ", and its name is taken by another entry of the folder"
                           : ", and it is damaged or lies behind an erased slot") +
                ". It is left as it is, and what it reaches stays in use; back up the saves you need and format the "
                "card to be rid of it.");
      }
    }
    const std::size_t needed_clusters = std::max<std::size_t>(1, (counted + 1) / 2);
    const bool long_chain = chain.size() > needed_clusters;
    if (report_.findings.size() == found_before && long_chain) {
      Add(FsDamage::LongChain, what + " counts " + std::to_string(length) + " entries, but its chain goes on for " +
                                   std::to_string(chain.size() - needed_clusters) +
                                   " cluster(s) past them that hold none; a repair ends the chain at its length.");
    }
    if (!whole || (counted == length && !long_chain)) return {};
    FolderFix fix;
    fix.folder = what;
    fix.length_cluster = length_at.cluster;
    fix.length_offset = length_at.offset;
    fix.old_length = length;
    fix.new_length = static_cast<std::uint32_t>(counted);
    fix.last_cluster = long_chain ? chain[needed_clusters - 1] : kNoCluster;
    report_.folder_fixes.push_back(fix);
    return {};
  }

  FsStatus WalkEntry(const Entry& entry, const std::string& path, Slot at, std::size_t depth) {
    const std::string child_path = path.empty() ? entry.name : path + "/" + entry.name;
    if (entry.Directory()) {
      return WalkDirectory("the folder \"" + child_path + "\"", child_path, entry.cluster, entry.length, at, depth + 1);
    }
    if (entry.length > 0 || entry.cluster != kNoCluster) {
      const std::string file = "the file \"" + child_path + "\"";
      const std::size_t found_before = report_.findings.size();
      const std::vector<std::uint32_t> data = Claim(file, entry.cluster);
      const std::uint64_t needed = (std::uint64_t{entry.length} + kClusterBytes - 1) / kClusterBytes;
      if (report_.findings.size() == found_before && data.size() < needed) {
        Add(FsDamage::ShortChain, file + " holds " + std::to_string(entry.length) + " bytes, but its chain ends after " +
                                      std::to_string(data.size()) + " of the " + std::to_string(needed) +
                                      " clusters they need.");
      }
    }
    return {};
  }

  static std::string Hex(std::uint16_t value) {
    static const char* digits = "0123456789ABCDEF";
    std::string text = "0000h";
    for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(3 - i)] = digits[(value >> (4 * i)) & 0xF];
    return text;
  }

  // Clusters a file may own that are marked in use but that no entry reached, grouped into chains.
  void CollectLost() {
    std::vector<std::uint32_t> lost;
    std::vector<bool> linked(tables_.alloc_end, false);
    for (std::uint32_t c = 0; c < tables_.alloc_end; ++c) {
      const std::uint32_t value = tables_.fat[c];
      if (!InUse(value) || value == kFatBadCluster || owner_[c] != kNoOwner) continue;
      lost.push_back(c);
      const std::uint32_t next = value & kLinkMask;
      if (value != kEndOfChain && next < tables_.alloc_end) linked[next] = true;
    }
    if (lost.empty()) return;
    std::vector<std::uint32_t> heads;
    for (std::uint32_t c : lost) {
      if (!linked[c]) heads.push_back(c);
    }
    std::string named;
    for (std::size_t i = 0; i < heads.size() && i < kNamedClusters; ++i) {
      named += (i ? ", " : "") + std::to_string(heads[i]);
    }
    if (heads.size() > kNamedClusters) named += " and " + std::to_string(heads.size() - kNamedClusters) + " more";
    if (heads.empty()) named = "none: they link into a loop";
    Add(FsDamage::LostChain, std::to_string(lost.size()) + " cluster(s) are marked in use but belong to no file or "
                             "folder (lost chains starting at clusters " + named +
                             "); a repair frees them, nothing on the card is lost by that.");
    report_.lost_clusters = std::move(lost);
  }

  CheckReader& reader_;
  const CardTables& tables_;
  FsCheckReport& report_;
  std::vector<int> owner_;           // per relative cluster: index into owners_, or kNoOwner
  std::vector<std::string> owners_;  // who claimed the clusters, as the findings name them
};

}  // namespace

FsStatus WalkFileSystem(CheckReader& reader, const CardTables& tables, FsCheckReport& report) {
  return Walker(reader, tables, report).Run();
}

}  // namespace tq::ps2fs
