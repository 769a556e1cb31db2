// tq-usb-emulator DIR -- COMMAND [ARGUMENTS...]: serves the card images in DIR (a virtual adapter
// folder) as an emulated USB card adapter and runs COMMAND against it, so tq and the desktop program
// go through their real USB code path without hardware. Before the command starts it checks the
// adapter's udev rule against the emulated device. Exits with the command's exit code.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/usbemu/emulated_adapter.h"
#include "tools/usbemu/udev_rule.h"

namespace {

constexpr int kUsage = 2;
constexpr int kCannotRun = 127;
constexpr const char* kRuleName = "70-tessa-quillon-adapter.rules";

void Usage() {
  std::fprintf(stderr,
               "usage: tq-usb-emulator [--udev-rule FILE] DIR -- COMMAND [ARGUMENTS...]\n"
               "  serves the card images in DIR (card-port.img, smartmedia.img) as the USB card adapter\n"
               "  4670:9394 and runs COMMAND against it, e.g. tq-usb-emulator cards -- tq ls\n");
}

// umockdev's fake /sys and /dev need its library preloaded into this process and the command.
[[noreturn]] void RunAgainUnderUmockdev(char** argv) {
  // The wrapper is a script: "/proc/self/exe" would name the shell by then.
  std::error_code error;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) self = argv[0];
  std::vector<char*> arguments{const_cast<char*>("umockdev-wrapper"), self.data()};
  for (char** argument = argv + 1; *argument != nullptr; ++argument) arguments.push_back(*argument);
  arguments.push_back(nullptr);
  ::execvp(arguments[0], arguments.data());
  std::perror("tq-usb-emulator: cannot start umockdev-wrapper (install the package umockdev)");
  std::exit(kCannotRun);
}

// The rule file named on the command line, else the installed one, else the source tree's.
std::string FindRuleFile(const std::string& named) {
  if (!named.empty()) return named;
  for (const std::string folder : {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
    if (std::filesystem::exists(folder + "/" + kRuleName)) return folder + "/" + kRuleName;
  }
  return std::string(TQ_SOURCE_DIR) + "/packaging/udev/" + kRuleName;
}

void CheckUdevRule(const std::string& rule_file, const tq::usbemu::EmulatedAdapter& adapter) {
  std::ifstream file(rule_file);
  if (!file) {
    std::fprintf(stderr, "tq-usb-emulator: cannot read the udev rule %s\n", rule_file.c_str());
    return;
  }
  std::stringstream text;
  text << file.rdbuf();
  const auto verdict = tq::usbemu::JudgeUdevRules(text.str(), tq::usbemu::ReadUsbDevice(adapter.sysfsFolder()));
  if (!verdict.matches) {
    std::fprintf(stderr, "tq-usb-emulator: the udev rule %s does not match the adapter: %s\n", rule_file.c_str(),
                 verdict.reason.c_str());
  } else if (!verdict.GroupMayReadAndWrite()) {
    std::fprintf(stderr, "tq-usb-emulator: the udev rule %s matches, but MODE \"%s\" GROUP \"%s\" does not let the "
                 "group read and write the adapter\n", rule_file.c_str(), verdict.mode.c_str(), verdict.group.c_str());
  } else if (verdict.WorldMayWrite()) {
    std::fprintf(stderr, "tq-usb-emulator: the udev rule %s matches, but MODE \"%s\" lets every user write to the "
                 "adapter\n", rule_file.c_str(), verdict.mode.c_str());
  } else {
    std::fprintf(stderr, "tq-usb-emulator: the udev rule %s matches the adapter (MODE %s, GROUP %s%s)\n",
                 rule_file.c_str(), verdict.mode.c_str(), verdict.group.c_str(),
                 verdict.seat_user_access ? ", uaccess" : ", no uaccess: only the group's members get the adapter");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string rule_file;
  std::string folder;
  int command_at = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") {
      command_at = i + 1;
      break;
    }
    if (argument == "--udev-rule" && i + 1 < argc) {
      rule_file = argv[++i];
    } else if (argument == "-h" || argument == "--help") {
      Usage();
      return 0;
    } else if (folder.empty()) {
      folder = argument;
    } else {
      Usage();
      return kUsage;
    }
  }
  if (folder.empty() || command_at == 0 || command_at >= argc) {
    Usage();
    return kUsage;
  }
  if (!tq::usbemu::UmockdevPreloaded()) RunAgainUnderUmockdev(argv);

  auto adapter = tq::usbemu::EmulatedAdapter::Create(folder);
  if (!adapter) {
    std::fprintf(stderr, "tq-usb-emulator: %s\n", adapter.message().c_str());
    return kCannotRun;
  }
  if (const std::string problem = (*adapter)->Plug(); !problem.empty()) {
    std::fprintf(stderr, "tq-usb-emulator: %s\n", problem.c_str());
    return kCannotRun;
  }
  CheckUdevRule(FindRuleFile(rule_file), **adapter);

  // The command talks to the USB adapter whatever its usual choice.
  ::setenv("TQ_ADAPTER", "usb", 1);
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("tq-usb-emulator: fork");
    return kCannotRun;
  }
  if (child == 0) {
    ::execvp(argv[command_at], argv + command_at);
    std::fprintf(stderr, "tq-usb-emulator: cannot run %s\n", argv[command_at]);
    ::_exit(kCannotRun);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("tq-usb-emulator: waitpid");
      return kCannotRun;
    }
  }
  (*adapter)->Unplug();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
