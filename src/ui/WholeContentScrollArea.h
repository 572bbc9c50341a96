#pragma once

#include <QScrollArea>
#include <QScrollBar>

// A scroll area that asks for room for all of its content, and for the bar
// that scrolls it when the screen has less: QScrollArea's own hint stops at
// 24 lines. A window that holds one grows with it as far as the screen
// allows, and scrolls beyond.
class WholeContentScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        const QSize content = widget() ? widget()->sizeHint() : QSize(0, 0);
        return content + QSize(frame + verticalScrollBar()->sizeHint().width(), frame);
    }
};
