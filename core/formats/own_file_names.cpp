/*
 * Builds and parses the names of this program's working files, and tells whether the run that made
 * one has ended. OwnFileName appends the run mark, the process number, a dash, six random letters
 * or digits and the end to a stem. RunOfOwnFile takes such a name apart from its end backwards to
 * get the process number back. RunHasEnded then asks the system whether that process still exists.
 */
#include "core/formats/own_file_names.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <random>
#include <string_view>

namespace tq::formats {
namespace {

constexpr std::string_view kRunMark = ".tq";
constexpr std::string_view kEnd = ".part";
constexpr std::size_t kRandomCharacters = 6;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Checks form only: any character isalnum accepts passes, not just those of kAlphabet.
bool IsRandomPart(std::string_view text) {
  if (text.size() != kRandomCharacters) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::string OwnFileName(const std::string& stem) {
  std::random_device random;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string name = stem + std::string(kRunMark) + std::to_string(::getpid()) + "-";
  for (std::size_t i = 0; i < kRandomCharacters; ++i) name += kAlphabet[pick(random)];
  return name + std::string(kEnd);
}

std::optional<pid_t> RunOfOwnFile(const std::string& file_name) {
  const std::string_view name(file_name);
  if (!name.ends_with(kEnd)) return std::nullopt;
  // Parsed from the end because a stem may itself hold ".tq": in "a.tq.max.tq12-Ab3dE9.part" the
  // rfind below finds the last mark and gives digits "12".
  const std::string_view body = name.substr(0, name.size() - kEnd.size());
  if (body.size() < kRandomCharacters + 1 || !IsRandomPart(body.substr(body.size() - kRandomCharacters)) ||
      body[body.size() - kRandomCharacters - 1] != '-') {
    return std::nullopt;
  }
  const std::string_view marked = body.substr(0, body.size() - kRandomCharacters - 1);
  const std::size_t mark = marked.rfind(kRunMark);
  // A stem of at least one character: a name that is nothing but the mark is no file of ours.
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view digits = marked.substr(mark + kRunMark.size());
  // A leading zero never comes from to_string of a positive number. Nine digits stay below 10^9,
  // so the sum below cannot overflow a 32-bit pid_t.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return std::nullopt;
  pid_t process = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    process = process * 10 + (c - '0');
  }
  return process;
}

bool RunHasEnded(pid_t process) {
  // kill with 0 or a negative number would address a process group, and this process is plainly
  // running, so none of these counts as ended.
  if (process <= 0 || process == ::getpid()) return false;
  // Signal 0 only tests whether the process exists. Only ESRCH means it is gone; EPERM from
  // another user's process leaves it counted as running.
  return ::kill(process, 0) != 0 && errno == ESRCH;
}

}  // namespace tq::formats
