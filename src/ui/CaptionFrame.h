#pragma once

#include <QGroupBox>

// A frame drawn as a thin line with its caption set into the line, so that
// the controls placed just under the caption line sit inside the frame, as
// the window's layout was drawn for. It draws itself rather than through a
// style sheet: a sheet would hand every control inside the frame to Qt's
// style-sheet style for good, which each start pays for in parsing and in
// polishing all of them, and which a frame line has no need of.
class CaptionFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    // Where the caption is drawn, its padding included: the line is left
    // open there.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
