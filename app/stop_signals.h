#pragma once
// SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl-C in the terminal it was started from) close the
// desktop program as its CLOSE button's window close does, instead of killing it mid-work: card work
// stops at its next safe point first and the scratch files are removed.

#include <QObject>
#include <QSocketNotifier>

namespace tq::app {

class StopSignals final : public QObject {
  Q_OBJECT
 public:
  // Catches the signals from now on; there is at most one at a time in a process.
  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;

 Q_SIGNALS:
  // On the user-interface thread, once per signal that arrived.
  void stopRequested(int signal);

 private:
  void Drain();

  int read_end_ = -1;  // the handler writes each signal's number to the other end
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tq::app
