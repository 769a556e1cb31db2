// Runs commands in turn, round after round, and prints the median CPU time (user + system, from the
// kernel's account of each finished child) of each. Usage:
//   tq-cpu-runs ROUNDS NAME 'PROGRAM ARG...' [NAME 'PROGRAM ARG...' ...]
// Arguments are split on spaces (no quoting). Output goes to /dev/null; a run that fails stops it all.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> cpu_ms;
};

double RunOnce(const Command& command) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& argument : command.argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", command.name.c_str(), WEXITSTATUS(status));
    std::exit(1);
  }
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s ROUNDS NAME 'PROGRAM ARG...' [NAME 'PROGRAM ARG...' ...]\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<Command> commands;
  for (int i = 2; i + 1 < argc; i += 2) {
    Command command{argv[i], {}, {}};
    std::istringstream words(argv[i + 1]);
    for (std::string word; words >> word;) command.argv.push_back(word);
    commands.push_back(std::move(command));
  }
  for (int round = 0; round < rounds; ++round) {
    for (Command& command : commands) command.cpu_ms.push_back(RunOnce(command));
  }
  const double base = Median(commands.front().cpu_ms);
  const double second = commands.size() > 1 ? Median(commands[1].cpu_ms) : base;
  std::printf("%-20s %10s %12s %12s\n", "command", "CPU ms", "- first", "- second");
  for (const Command& command : commands) {
    const double m = Median(command.cpu_ms);
    std::printf("%-20s %10.2f %+12.2f %+12.2f\n", command.name.c_str(), m, m - base, m - second);
  }
  return 0;
}
