/*
 * Collects sweep reports in a gtest global environment and, when the test program ends, renders
 * them as a Markdown table. RecordSweep hands each report to one function-local static
 * environment, which is created and registered with gtest during static initialization. Its
 * TearDown renders every stored report with RenderFaultTable and prints the table to stdout. When
 * TQ_FAULT_TABLE names a non-empty path, it also overwrites that file with the table. The table
 * has one summary row per report, then a section per operation listing outcomes by frequency,
 * tolerated cases and at most ten violations.
 */
#include "tests/faults/fault_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tq::faults {
namespace {

// Holds the reports until the test program ends; a gtest environment is the one place that runs
// after every test of the program.
class FaultTableEnvironment final : public ::testing::Environment {
 public:
  void Add(const SweepReport& report) { reports_.push_back(report); }

  void TearDown() override {
    // With no reports there is no output: a run that filtered out every sweep prints nothing and
    // leaves any existing table file untouched.
    if (reports_.empty()) return;
    const std::string table = RenderFaultTable(reports_);
    std::cout << "\n" << table << std::flush;
    if (const char* path = std::getenv("TQ_FAULT_TABLE"); path != nullptr && *path != '\0') {
      // Truncation replaces any earlier table. A failed open or write only shows up in the good()
      // check below, which prints to stderr without failing the run.
      std::ofstream out(path, std::ios::trunc);
      out << table;
      if (!out.good()) std::cerr << "cannot write the fault table to " << path << "\n";
    }
  }

 private:
  std::vector<SweepReport> reports_;
};

FaultTableEnvironment& Environment() {
  // gtest owns the environment once added.
  static FaultTableEnvironment* environment = [] {
    // The lambda runs only on the first call, so repeated calls never register a second
    // environment.
    auto* added = new FaultTableEnvironment;
    ::testing::AddGlobalTestEnvironment(added);
    return added;
  }();
  return *environment;
}

// Registered before main runs, so TearDown fires even when only some sweeps run.
[[maybe_unused]] const bool kRegistered = (Environment(), true);

std::string Cell(const std::string& text) {
  std::string escaped;
  // Escapes pipes so that text cannot split a Markdown table cell; "a|b" becomes "a\|b".
  for (char c : text) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
  return escaped;
}

// "5", "3..40" or "3..40, 7 cuts": where in the operation an outcome was seen.
std::string KRange(const std::vector<std::int64_t>& ks) {
  if (ks.empty()) return "";
  // The smallest and largest cut give the range: {40, 3, 17} gives "3..40", and {5, 5} gives "5".
  const auto [low, high] = std::minmax_element(ks.begin(), ks.end());
  if (*low == *high) return std::to_string(*low);
  return std::to_string(*low) + ".." + std::to_string(*high);
}

}  // namespace

void RecordSweep(const SweepReport& report) { Environment().Add(report); }

std::string RenderFaultTable(const std::vector<SweepReport>& reports) {
  std::ostringstream out;
  out << "# Card writes with the adapter pulled out\n\n"
      << "Made by `faults_tests` (tests/faults) on the virtual adapter; every number comes from that run.\n"
      << "A cut at k lets the operation make k transfers (packets, replies, data phases); the adapter is gone\n"
      << "from the next one on. After each cut the adapter is plugged back in and the card image is compared\n"
      << "block by block with the card before and after a clean run; a *mixed* block holds neither. \"Other\n"
      << "saves\" are those the operation does not touch; \"changed saves\" the ones it creates, changes or\n"
      << "removes.\n\n";
  out << "| Operation | Transfers | Cuts tried | Failed with a message | Succeeded, card complete | "
         "Mounts, other saves intact | Most mixed blocks | Cuts with more than one mixed block (known) | "
         "Most transfers after the pull | Violations |\n"
      << "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const SweepReport& r : reports) {
    out << "| " << Cell(r.operation) << " | " << r.transfers << " | " << r.cuts_tried << " | " << r.clean_failures
        << " | " << r.completed_anyway << " | " << r.mount_others_intact << " | " << r.max_mixed_blocks << " | "
        << r.tolerated_cuts << " | " << r.max_transfers_after_unplug << " | " << r.violations.size() << " |\n";
  }
  out << "\n## What the cards looked like\n";
  for (const SweepReport& r : reports) {
    out << "\n### " << r.operation << "\n\n" << "Cut points: " << r.cut_choice << ".\n";
    if (!r.sample_message.empty()) out << "Message at " << r.sample_message << "\n";
    out << "\n";
    // Copied into a vector so outcomes can be ordered by how many cuts produced each label. The
    // stable sort keeps the previous relative order among labels with equal counts.
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> outcomes(r.outcomes.begin(), r.outcomes.end());
    std::stable_sort(outcomes.begin(), outcomes.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    for (const auto& [label, ks] : outcomes) {
      out << "- " << ks.size() << " × " << label << " (k=" << KRange(ks) << ")\n";
    }
    for (const std::string& t : r.tolerated) out << "- tolerated (known): " << t << "\n";
    // Caps the listed violations at ten: 13 violations print ten lines and then "… and 3 more
    // violations". The summary row above still counts all of them.
    const std::size_t shown = std::min<std::size_t>(r.violations.size(), 10);
    for (std::size_t i = 0; i < shown; ++i) out << "- VIOLATION " << r.violations[i] << "\n";
    if (r.violations.size() > shown) out << "- … and " << r.violations.size() - shown << " more violations\n";
  }
  return out.str();
}

}  // namespace tq::faults
