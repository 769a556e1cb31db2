// tessa-quillon: the desktop program. Its working folder is the current directory; the adapter is
// the USB one unless TQ_ADAPTER names another ("virtual:DIR").

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>

#include "app/application.h"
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

  auto adapter = tq::vadapter::ChooseAdapter(std::nullopt);
  if (!adapter) {
    QMessageBox::critical(nullptr, tq::app::kApplicationTitle, QString::fromStdString(adapter.message()));
    return 1;
  }
  // What runs that were killed left behind; this run's own files go with it.
  tq::formats::RemoveLeftoversOfEndedRuns();
  tq::app::AppWindows windows(tq::app::WorkFolderAtStart(), *adapter);
  windows.main().MeasureFirstFrameFrom(started);
  if (std::getenv("TQ_REPORT_STARTUP")) {
    QObject::connect(&windows.main(), &tq::app::TMainForm::firstFrameShown, [](qint64 ms) {
      std::fprintf(stderr, "tessa-quillon: first frame %lld ms after start\n", static_cast<long long>(ms));
    });
  }
  windows.main().show();
  return application.exec();
}
