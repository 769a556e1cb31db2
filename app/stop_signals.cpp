#include "app/stop_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace tq::app {
namespace {

// A signal handler reaches nothing but static storage: the write end of the pipe that carries the
// signal to the event loop is the one such piece of state, set while a StopSignals exists.
std::atomic<int> signal_pipe{-1};

extern "C" void ForwardSignal(int signal) {
  const int fd = signal_pipe.load(std::memory_order_relaxed);
  if (fd < 0) return;
  const unsigned char number = static_cast<unsigned char>(signal);
  (void)!::write(fd, &number, 1);
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
  read_end_ = ends[0];
  signal_pipe.store(ends[1], std::memory_order_relaxed);
  notifier_ = new QSocketNotifier(read_end_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::Drain);
  struct sigaction action {};
  action.sa_handler = ForwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
  const int write_end = signal_pipe.exchange(-1);
  if (write_end >= 0) ::close(write_end);
  if (read_end_ >= 0) ::close(read_end_);
}

void StopSignals::Drain() {
  unsigned char number = 0;
  while (::read(read_end_, &number, 1) == 1) Q_EMIT stopRequested(number);
}

}  // namespace tq::app
