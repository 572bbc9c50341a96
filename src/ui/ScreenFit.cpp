#include "ui/ScreenFit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace ScreenFit {

QSize room(const QWidget *widget)
{
    const QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The frame is the window manager's and unknown before the window
    // shows; a title bar of the style's height (at least a line of text
    // with some space) and thin borders are a fair guess.
    const int title = qMax(widget->style()->pixelMetric(QStyle::PM_TitleBarHeight),
                           QFontMetrics(widget->font()).height() * 2);
    const int border = 4;
    return screen->availableGeometry().size() - QSize(2 * border, title + 2 * border);
}

QSize fitted(const QWidget *widget, QSize hint)
{
    return hint.boundedTo(room(widget));
}

void keepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const int left = qMax(free.left(), frame.left() - qMax(0, frame.right() - free.right()));
    const int top = qMax(free.top(), frame.top() - qMax(0, frame.bottom() - free.bottom()));
    if (left != frame.left() || top != frame.top())
        window->move(window->pos() + QPoint(left - frame.left(), top - frame.top()));
}

} // namespace ScreenFit
