#pragma once

#include <QCheckBox>

// A check box that a click anywhere in its box toggles. Qt's own takes
// clicks only on the mark and the painted caption, which leaves the rest of
// the box dead when the caption is narrower than its box.
class WholeBoxCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
