// tq-mkappicon FOLDER: draws the program's icon into FOLDER/hicolor (PNG sizes and scalable SVG).

#include <cstdio>

#include <QGuiApplication>

#include "tools/appicon/app_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tq-mkappicon FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const QStringList failed = tq::tools::WriteAppIcons(QString::fromLocal8Bit(argv[1]), "tessa-quillon");
  for (const QString& file : failed) std::fprintf(stderr, "tq-mkappicon: cannot write %s\n", qPrintable(file));
  return failed.isEmpty() ? 0 : 1;
}
