#pragma once
// Draws every picture of the working folder's "bin" and writes them below a working folder.

#include <QString>
#include <QStringList>

namespace tq::tools {

// Writes work_folder/bin/... ; returns the files that could not be written (empty when all were).
QStringList WriteBinPictures(const QString& work_folder);

}  // namespace tq::tools
