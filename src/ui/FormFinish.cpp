#include "ui/FormFinish.h"

#include "ui_frmMain.h"

#include <QAction>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QStyle>
#include <QWidget>

namespace FormFinish {

namespace {

// The layout was drawn for a narrow 8-point font. Where the default font
// here is wider, a caption would be cut off inside its fixed box; such a
// control gets a narrower or smaller face of the same font instead, while
// every control keeps its place and size.
void fitCaption(QWidget *control, const QString &caption, int room)
{
    const QString text = QString(caption).remove(QLatin1Char('&'));
    QFont font = control->font();
    const auto fits = [&](const QFont &f) {
        const QFontMetrics metrics(f);
        return metrics.horizontalAdvance(text) <= room
            && metrics.tightBoundingRect(text).height() <= control->height();
    };
    if (fits(font))
        return;
    font.setStretch(QFont::Condensed);
    if (fits(font)) {
        control->setFont(font);
        return;
    }
    const int largest = QFontInfo(font).pixelSize();
    // The largest size that fits. Each size tried loads a font of its own,
    // which is most of what a start costs here: begin where the width says
    // it will be, then step to the answer, instead of trying every size
    // down from the largest.
    int pixels = largest;
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    if (wide > room && room > 0)
        pixels = qBound(8, largest * room / wide, largest);
    font.setPixelSize(pixels);
    if (fits(font)) {
        while (pixels < largest) {
            QFont larger = font;
            larger.setPixelSize(pixels + 1);
            if (!fits(larger))
                break;
            font = larger;
            ++pixels;
        }
    }
    while (!fits(font) && pixels > 8)
        font.setPixelSize(--pixels);
    control->setFont(font);
}

// A menu's own entry in its parent menu, and its separators, are actions
// a form cannot name; they take names from the menu: the menu's own, and
// "<menu>Dash1", "<menu>Dash2" ... for the separators from the top.
void nameMenuActions(QMenu *menu)
{
    menu->menuAction()->setObjectName(menu->objectName());
    int dashes = 0;
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            item->setObjectName(menu->objectName() + QLatin1String("Dash")
                                + QString::number(++dashes));
    }
}

} // namespace

void finish(Ui::frmMain &form, const QStyle *style)
{
    for (QLabel *label : {form.lblGameSwitch, form.lblTrainerSwitch})
        fitCaption(label, label->text(), label->width());
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth)
        + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    for (QCheckBox *check : {form.chkTrainerLaunchesGame, form.chkLaunchGameFirst})
        fitCaption(check, check->text(), check->width() - indicator);

    for (QMenu *menu : {form.mnuFile, form.mnuProject, form.mnuProjectBrowse, form.mnuProjectSwitch,
                        form.mnuHelp})
        nameMenuActions(menu);
}

} // namespace FormFinish
