// tq-mkbinpictures WORKDIR: draws the pictures of WORKDIR/bin.

#include <cstdio>

#include <QGuiApplication>

#include "tools/binpictures/bin_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tq-mkbinpictures WORKDIR\n");
    return 2;
  }
  // Drawing needs fonts but no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList failed = tq::tools::WriteBinPictures(QString::fromLocal8Bit(argv[1]));
  for (const QString& file : failed) std::fprintf(stderr, "tq-mkbinpictures: cannot write %s\n", qPrintable(file));
  return failed.isEmpty() ? 0 : 1;
}
