#pragma once
// What tq shows on a terminal: results on stdout, errors and progress on stderr, questions answered
// at a prompt or by --yes.

#include <cstdio>
#include <string>

namespace tq::cli {

class Terminal {
 public:
  explicit Terminal(bool assume_yes) : assume_yes_(assume_yes) {}

  void Print(const std::string& line);   // a result line on stdout
  void Error(const std::string& line);   // "tq: <line>" on stderr
  void Note(const std::string& line);    // a remark on stderr

  // True when the user agrees. --yes agrees; without a terminal and without --yes the answer is no.
  bool Confirm(const std::string& question);

  // A progress bar on stderr, drawn only when stderr is a terminal.
  void Progress(const std::string& caption, long long done, long long total);
  void EndProgress();

  bool interactive() const;
  // Whether stderr is a terminal; asked once, as progress is drawn hundreds of times a command.
  bool ErrorIsTerminal() const;

 private:
  bool assume_yes_;
  bool progress_shown_ = false;
  int last_permille_ = -1;
  mutable int stderr_is_terminal_ = -1;  // -1 until asked
};

}  // namespace tq::cli
