#pragma once
// The program's icon: a memory card standing on the window's night-blue tile, with a label and the
// glint of the scene's icons. One description drawn two ways, as SVG text for the scalable icon and
// with QPainter for the PNG sizes, so both always show the same picture.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <vector>

namespace tq::tools {

// Coordinates are on a 256 x 256 canvas.
inline constexpr double kIconCanvas = 256.0;

struct IconShape {
  std::vector<QPointF> outline;  // a closed polygon
  double corner_radius = 0;      // > 0: the outline is a rectangle given by two corners, rounded
  QColor fill;
};

// The icon as shapes, drawn in order.
std::vector<IconShape> AppIconShapes();

// The shapes as a standalone SVG document of `kIconCanvas` units square.
QString AppIconSvg(const std::vector<IconShape>& shapes);

// The shapes drawn into a square image of `pixels` pixels, transparent around them.
QImage AppIconImage(const std::vector<IconShape>& shapes, int pixels);

// The sizes of the PNG icons the desktop's icon theme looks for.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Writes hicolor/<N>x<N>/apps/<name>.png for every size and hicolor/scalable/apps/<name>.svg below
// `folder`; returns the files that could not be written.
QStringList WriteAppIcons(const QString& folder, const QString& name);

}  // namespace tq::tools
