// Runs a program and prints the peak resident size of that program alone, in KB. A child forked
// straight from a large test process starts out counting the parent's pages as its own, so the tests
// measure through this small process instead. Usage: tq-peak-rss PROGRAM [ARG...]; the program's
// output goes to /dev/null; prints -1 when it does not end with exit code 0.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tq-peak-rss PROGRAM [ARG...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("-1\n");
    return 1;
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}
