#pragma once
// Collects the sweep reports of one test run and, when the run ends, prints them as a table and
// writes the table to the file named by the environment variable TQ_FAULT_TABLE (if set).

#include <string>
#include <vector>

#include "tests/faults/fault_sweep.h"

namespace tq::faults {

void RecordSweep(const SweepReport& report);
// The table of the reports recorded so far, as Markdown.
std::string RenderFaultTable(const std::vector<SweepReport>& reports);

}  // namespace tq::faults
