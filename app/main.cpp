// tessa-quillon: the desktop program. Its working folder is the current directory when that holds its
// settings file, else its XDG folders (app/folder_choice.h); the adapter is the USB one unless
// TQ_ADAPTER names another ("virtual:DIR").

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include "app/application.h"
#include "app/folder_choice.h"
#include "app/stop_signals.h"
#include "app/window_scale.h"
#include "app/working_folder.h"
#include "core/formats/leftover_records.h"

int main(int argc, char** argv) {
  QElapsedTimer started;
  started.start();
  // Qt takes the windows' scale when the application object is made.
  tq::app::ApplyKeptWindowScale(tq::app::WorkFolderAtStart());
  QApplication application(argc, argv);
  QApplication::setApplicationName(tq::app::kApplicationTitle);

  auto adapter = tq::adapter::ChooseAdapter(std::nullopt);
  if (!adapter) {
    QMessageBox::critical(nullptr, tq::app::kApplicationTitle, QString::fromStdString(adapter.message()));
    return 1;
  }
  // What runs that were killed left behind; this run's own files go with it.
  tq::formats::RemoveLeftoversOfEndedRuns();
  tq::app::AppWindows windows(tq::app::ChooseWorkingFolders(tq::app::StartPlaceOfThisProcess()), *adapter);
  windows.main().MeasureFirstFrameFrom(started);
  // What the window will show in its start-up message goes to a terminal as well, if one started it.
  for (const QString& problem : windows.main().startupProblems()) {
    std::fprintf(stderr, "tessa-quillon: %s\n", qPrintable(problem));
  }
  // A stop signal is a close request; while the scene runs the first one only stops it, so the window
  // is asked again.
  tq::app::StopSignals stop_signals;
  QObject::connect(&stop_signals, &tq::app::StopSignals::stopRequested, &windows.main(), [&windows](int) {
    if (windows.main().close()) return;
    windows.main().close();
  });
  if (std::getenv("TQ_REPORT_STARTUP")) {
    QObject::connect(&windows.main(), &tq::app::TMainForm::firstFrameShown, [](qint64 ms) {
      std::fprintf(stderr, "tessa-quillon: first frame %lld ms after start\n", static_cast<long long>(ms));
    });
  }
  windows.main().show();
  return application.exec();
}
