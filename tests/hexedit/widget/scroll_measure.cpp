// Opens a 64 MB file in the hex editor window and scrolls it from top to bottom, the way a person
// drags the scroll bar's thumb, timing every frame. Prints the time to the first paint and the worst
// frame. Run by hand (under xvfb-run when there is no display); not part of the test run.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/hexedit/mini_ed_form.h"
#include "tests/hexedit/hexedit_temp_folder.h"
#include "tests/hexedit/widget/widget_test_support.h"

int main(int argc, char** argv) {
  tq::testing::ChooseQtPlatform();
  QApplication application(argc, argv);
  constexpr std::size_t kSize = 64u << 20;
  constexpr int kThumbSteps = 2000;

  tq::testing::HexTempFolder folder;
  std::vector<std::uint8_t> bytes(kSize);
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  const std::string path = folder.Write("big.bin", bytes);
  bytes = {};

  tq::hexedit::TMiniEdForm form;
  form.SetCommandLine({});
  qint64 last_paint_ns = 0;
  bool painted = false;
  QObject::connect(form.view(), &tq::hexedit::HexView::painted, [&](qint64 ns) {
    last_paint_ns = ns;
    painted = true;
  });

  QElapsedTimer clock;
  clock.start();
  form.LoadFile(QString::fromStdString(path));
  const double load_ms = clock.nsecsElapsed() / 1e6;
  form.show();
  while (!painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const double first_paint_ms = clock.nsecsElapsed() / 1e6;

  QScrollBar* bar = form.view()->verticalScrollBar();
  std::vector<double> frames;
  std::vector<double> paints;
  for (int step = 1; step <= kThumbSteps; ++step) {
    QElapsedTimer frame;
    frame.start();
    bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * step / kThumbSteps));
    form.view()->viewport()->repaint();
    QApplication::processEvents();
    frames.push_back(frame.nsecsElapsed() / 1e6);
    paints.push_back(last_paint_ns / 1e6);
  }
  // Paging down from the top, as with the keyboard.
  form.view()->GoTo(0);
  for (int step = 0; step < 500; ++step) {
    QElapsedTimer frame;
    frame.start();
    QTest::keyClick(form.view(), Qt::Key_PageDown);
    form.view()->viewport()->repaint();
    frames.push_back(frame.nsecsElapsed() / 1e6);
  }
  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  std::printf("file size            %zu bytes (%d rows)\n", kSize, bar->maximum() + static_cast<int>(form.view()->VisibleRowCount()));
  std::printf("load                 %.1f ms\n", load_ms);
  std::printf("time to first paint  %.1f ms (load included)\n", first_paint_ms);
  std::printf("frames               %zu (%d thumb steps top to bottom, 500 page downs)\n", frames.size(), kThumbSteps);
  std::printf("median frame         %.2f ms\n", sorted[sorted.size() / 2]);
  std::printf("worst frame          %.2f ms\n", sorted.back());
  std::printf("worst paint          %.2f ms\n", *std::max_element(paints.begin(), paints.end()));
  std::printf("caret after paging   %zu\n", form.view()->caret());
  return 0;
}
