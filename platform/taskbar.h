#pragma once
// Whether a window has an entry in the desktop's task bar, asked of the window manager through
// the desktop's window-state hints, so the window itself is never re-created. Nothing happens
// on a window system without such hints.
class QWidget;

namespace ql {

void setInTaskbar(QWidget* window, bool inTaskbar);

} // namespace ql
