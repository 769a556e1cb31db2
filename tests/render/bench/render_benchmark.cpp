// Measures the render host on this machine: the median time to draw a page of six icons (scene,
// highlight and text, finished on the GPU) off screen, and the process's CPU use while the host
// shows a still page in a window. Prints the OpenGL renderer string with the figures.
//
//   render_benchmark [icon model file ...]   (up to six PC copies or card files; default: PS1 boxes)
#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/render/render_host.h"
#include "tests/render/scene_driver.h"

namespace {

using tq::render::testing::SceneDriver;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void GiveSixIcons(SceneDriver& driver, int argc, char** argv) {
  driver.browser.SetSavers(6);
  tq::scene::testing::GiveIcons(driver.browser, driver.work);
  for (int i = 1; i < argc && i <= 6; ++i) {
    auto bytes = tq::scene::testing::ReadFile(argv[i]);
    // An icon model as stored on the card starts with 00 00 01 00; its PC copy has the 512-byte
    // directory entry in front.
    const bool card_file = bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 &&
                           bytes[3] == 0;
    if (card_file) bytes.insert(bytes.begin(), 512, 0);
    driver.browser.savers[static_cast<std::size_t>(i - 1)].icon_file =
        driver.work.Write("tmp/icon" + std::to_string(i) + ".icn", bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  SceneDriver driver;
  GiveSixIcons(driver, argc, argv);
  driver.OpenFirstPage();

  // Frame times off screen: each frame is finished before the clock stops.
  std::vector<double> milliseconds;
  QString renderer;
  {
    tq::render::testing::OffscreenScene target(driver.work.path());
    if (!target.Ready()) {
      std::fprintf(stderr, "no OpenGL context\n");
      return 1;
    }
    for (int i = 0; i < 20; ++i) target.Render(driver.scene.NextFrame());  // warm up
    for (int i = 0; i < 300; ++i) {
      QElapsedTimer clock;
      clock.start();
      const auto frame = driver.scene.NextFrame();
      (void)target.Render(frame);  // reading the picture back finishes the frame
      milliseconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    renderer = QString::fromLatin1(reinterpret_cast<const char*>(
        QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER)));
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  const double median = milliseconds[milliseconds.size() / 2];

  // CPU while the host shows the still page in a window for five seconds.
  tq::render::SceneFrameSource source(driver.scene);
  tq::render::RenderHost host(source, driver.work.path());
  host.resize(348, 281);
  host.show();
  host.Start();
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 500) application.processEvents(QEventLoop::AllEvents, 50);
  const double cpu_before = CpuSeconds();
  const long long frames_before = host.FramesDrawn();
  QElapsedTimer wall;
  wall.start();
  QTimer::singleShot(5000, &application, &QApplication::quit);
  application.exec();
  const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
  const double cpu = (CpuSeconds() - cpu_before) / seconds * 100.0;
  const double rate = static_cast<double>(host.FramesDrawn() - frames_before) / seconds;

  std::printf("renderer: %s\n", renderer.toLocal8Bit().constData());
  std::printf("six-icon page, 348 x 281, %zu frames: median %.2f ms, fastest %.2f ms, slowest %.2f ms\n",
              milliseconds.size(), median, milliseconds.front(), milliseconds.back());
  std::printf("still page shown for %.1f s: %.0f frames a second, CPU %.0f%% of one core\n", seconds,
              rate, cpu);
  return 0;
}
