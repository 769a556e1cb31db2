// tq-grab-screen OUT.png: saves what the X display in $DISPLAY shows, the whole screen, as a PNG. The
// install check takes the installed desktop program's first frame with it, from outside the program.

#include <cstdio>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tq-grab-screen OUT.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fprintf(stderr, "tq-grab-screen: no screen on the display\n");
    return 1;
  }
  const QPixmap shot = screen->grabWindow(0);
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "tq-grab-screen: cannot save the screen to %s\n", argv[1]);
    return 1;
  }
  return 0;
}
