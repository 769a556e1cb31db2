#pragma once
// The window's scale: the user's choice of 1x, 1.5x or 2x, kept in the working folder's
// "tessa-quillon.ini" beside "RO2D.cfg". Qt scales every window of the program by it from the start
// (QT_SCALE_FACTOR), pictures drawn at twice the size keep the skin sharp and the scene is drawn at
// the screen's own resolution; a new choice takes effect when the program starts again.

#include <array>
#include <string>

namespace tq::app {

inline constexpr std::array<double, 3> kWindowScales = {1.0, 1.5, 2.0};
inline constexpr const char* kWindowSettingsFile = "tessa-quillon.ini";

// The scale kept in the working folder; 1 when none is kept or the value kept is not a choice.
double KeptWindowScale(const std::string& work_folder);
// Keeps `scale` (one of kWindowScales); false when the settings file cannot be written.
bool KeepWindowScale(const std::string& work_folder, double scale);
// To be called before the application object exists: Qt is to scale the windows by the kept scale,
// unless the environment already names a scale factor (the user's word for this run).
void ApplyKeptWindowScale(const std::string& work_folder);

}  // namespace tq::app
