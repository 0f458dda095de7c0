#pragma once
// The program's own pictures, drawn as SVG and rendered at their own pixel size during the build:
//   "background" 450 x 437   face of the viewer window
//   "scan" "next" "prev" "save" "stop"            14 x 14, the transport buttons
//   "drive" 49 x 17, "delete" 67 x 17, "fullscreen" 50 x 17, "editor" 47 x 17, "info" 23 x 17
//   "quelmar" 32 x 32        the program's icon (also the dialog's Image1)
//   "help" 69 x 33           the dialog's help and information buttons
//   "search" 107 x 98        the dialog's search animation, 8 frames
//   "about" 107 x 98         the about box's picture
// Renders are made once and kept. An unknown name gives a null picture and no frames.
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

namespace ql {

// The picture (the first frame of an animation).
QPixmap artwork(const QString& name);
QImage artworkImage(const QString& name);

// Every frame of an animation, in order; a still picture has one frame.
QList<QPixmap> artworkFrames(const QString& name);
QList<QImage> artworkFrameImages(const QString& name);

// Delay between two frames of the search animation.
constexpr int kSearchFrameMs = 120;

// The program's icon at the usual sizes, 16 to 256 pixels.
QIcon appIcon();

} // namespace ql
