/*
 * Paints a group box as a thin rounded outline whose top edge runs through the middle of the
 * title's line of text, with the title set into a gap in that edge. captionRect gives the gap's
 * box, and paintEvent both clips the outline to leave the gap and draws the title inside it.
 */
#include "ui/CaptionFrame.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

constexpr int CaptionIndent = 6;
constexpr int CaptionPadding = 2;
constexpr qreal CornerRadius = 2;

} // namespace

QRect CaptionFrame::captionRect() const
{
    const QFontMetrics metrics = fontMetrics();
    // Ampersands mark mnemonics and are not drawn, so they are left out of the width: "&Game" is
    // measured as "Game".
    const int width = metrics.horizontalAdvance(QString(title()).remove(QLatin1Char('&')));
    return {CaptionIndent, 0, width + 2 * CaptionPadding, metrics.height()};
}

void CaptionFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An empty title gives a null rectangle, so subtracting it clips nothing away and the early
    // return below skips the text.
    const QRect caption = title().isEmpty() ? QRect() : captionRect();

    // The line runs through the middle of the caption's line of text.
    const QRectF line = QRectF(rect().adjusted(0, fontMetrics().height() / 2, 0, 0))
                            .adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setClipRegion(QRegion(rect()) - caption);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, CornerRadius, CornerRadius);
    painter.restore();

    if (caption.isNull())
        return;
    int alignment = Qt::AlignCenter | Qt::TextShowMnemonic;
    QStyleOption option;
    option.initFrom(this);
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        alignment |= Qt::TextHideMnemonic;
    style()->drawItemText(&painter, caption.adjusted(CaptionPadding, 0, -CaptionPadding, 0),
                          alignment, palette(), isEnabled(), title(), QPalette::WindowText);
}
