#pragma once

#include <QSize>

class QWidget;

// Windows that fit the screen they are shown on, title bar and all: a
// Steam Deck's desktop, 1280x800 at scale 1.5, leaves 853x533.
namespace ScreenFit {

// The most a window of `widget` may measure, frame excluded: the free area
// of its screen less the room a window manager's title bar and borders
// take. Unbounded where no screen is known.
QSize room(const QWidget *widget);

// A window's size hint held to that room.
QSize fitted(const QWidget *widget, QSize hint);

// Moves a window that grew past the bottom or the right of its screen's
// free area back into it, as far as it can.
void keepOnScreen(QWidget *window);

} // namespace ScreenFit
