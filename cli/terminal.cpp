/*
 * Writes tq's output: results to stdout, errors and notes to stderr, and a one-line progress bar
 * redrawn in place with carriage returns. Error, Note and Confirm first end an open bar so their
 * text starts on a fresh line; Confirm reads its answer from stdin.
 */
#include "cli/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace tq::cli {

bool Terminal::interactive() const { return ::isatty(STDIN_FILENO) && ErrorIsTerminal(); }

bool Terminal::ErrorIsTerminal() const {
  if (stderr_is_terminal_ < 0) stderr_is_terminal_ = ::isatty(STDERR_FILENO) ? 1 : 0;
  return stderr_is_terminal_ == 1;
}

// Once a write has failed (the reader of a pipe has gone) the stream stays failed and takes no more
// output, which is how the rest of the command's lines are dropped.
void Terminal::Print(const std::string& line) { std::cout << line << '\n' << std::flush; }

void Terminal::Error(const std::string& line) {
  EndProgress();
  std::cerr << "tq: " << line << '\n';
}

void Terminal::Note(const std::string& line) {
  EndProgress();
  std::cerr << line << '\n';
}

bool Terminal::Confirm(const std::string& question) {
  EndProgress();
  if (assume_yes_) return true;
  if (!interactive()) {
    std::cerr << question << " [y/N] no (no terminal to ask; pass --yes to agree)\n";
    return false;
  }
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  // Any other answer, including an empty line or end of input, counts as no.
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

void Terminal::Progress(const std::string& caption, long long done, long long total) {
  if (total <= 0 || !ErrorIsTerminal()) return;
  // Example: 250 done of 1000 gives 250 permille, 7 of 30 cells filled (250*30/1000) and 25%; a
  // repeated permille draws nothing.
  const int permille = static_cast<int>(std::clamp(done * 1000 / total, 0LL, 1000LL));
  if (permille == last_permille_) return;
  last_permille_ = permille;
  constexpr int kWidth = 30;
  const int filled = permille * kWidth / 1000;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  std::fprintf(stderr, "\r%s [%s] %3d%%", caption.c_str(), bar.c_str(), permille / 10);
  std::fflush(stderr);
  progress_shown_ = true;
}

void Terminal::EndProgress() {
  if (progress_shown_) std::fputc('\n', stderr);
  progress_shown_ = false;
  // Resetting to -1 makes the next Progress call draw even at the same permille.
  last_permille_ = -1;
}

}  // namespace tq::cli
