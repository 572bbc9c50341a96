#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <functional>

// Runs `answer` on the first modal dialog that is not `skip` once it is up
// and active, from inside that dialog's own event loop: the tests' way to
// act in a dialog that a call under test opens and waits for. Active, since
// only then do its fields see focus leave them, which is when they say
// they were edited; on a slow machine a dialog is shown a while before.
inline void whenModalShows(std::function<void(QWidget *)> answer, QWidget *skip = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, skip] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == skip)
            return;
        timer->stop();
        timer->deleteLater();
        modal->activateWindow();
        (void)QTest::qWaitForWindowActive(modal);
        answer(modal);
    });
    timer->start();
}
