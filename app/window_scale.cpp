/*
 * Reads and writes the window scale in an INI file in the working folder and, before the
 * application starts, turns the kept value into QT_SCALE_FACTOR.
 */
#include "app/window_scale.h"

#include <algorithm>

#include <QSettings>
#include <QString>
#include <QtGlobal>

namespace tq::app {
namespace {

constexpr const char* kScaleKey = "window/scale";

QString SettingsPath(const std::string& work_folder) {
  return QString::fromStdString(work_folder) + QString::fromLatin1(kWindowSettingsFile);
}

bool IsChoice(double scale) {
  return std::find(kWindowScales.begin(), kWindowScales.end(), scale) != kWindowScales.end();
}

}  // namespace

double KeptWindowScale(const std::string& work_folder) {
  const QSettings settings(SettingsPath(work_folder), QSettings::IniFormat);
  bool number = false;
  // The value is kept as text; anything unparsable or not exactly one of kWindowScales gives 1.0,
  // so "1.25" parses but is refused.
  const double scale = settings.value(kScaleKey).toString().toDouble(&number);
  return number && IsChoice(scale) ? scale : 1.0;
}

bool KeepWindowScale(const std::string& work_folder, double scale) {
  if (!IsChoice(scale)) return false;
  QSettings settings(SettingsPath(work_folder), QSettings::IniFormat);
  settings.setValue(kScaleKey, QString::number(scale));
  settings.sync();
  // The result reflects sync's write to the file, not just the in-memory setting.
  return settings.status() == QSettings::NoError;
}

void ApplyKeptWindowScale(const std::string& work_folder) {
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return;
  const double scale = KeptWindowScale(work_folder);
  // At 1.0 the variable stays unset and Qt keeps its default scaling.
  if (scale != 1.0) qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
}

}  // namespace tq::app
