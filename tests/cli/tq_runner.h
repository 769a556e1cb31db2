#pragma once
// Runs the tq program as a user would, with its output and exit code, on folders of a test's own.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace tq::testing {

struct TqRun {
  int exit_code = -1;
  std::string output;  // stdout and stderr together, in order
};

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// Runs tq with `arguments`; stdin is empty, so tq sees no terminal and takes no for an answer unless
// --yes is given.
inline TqRun RunTq(const std::vector<std::string>& arguments, const std::string& environment = "") {
  std::string command = environment + " " + ShellQuote(TQ_EXECUTABLE);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  command += " </dev/null 2>&1";
  TqRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace tq::testing
