#pragma once

#include "document/Dialogs.h"

#include <QMainWindow>

// The program's one window.
class frmMain : public QMainWindow, public TitleSink {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    void setTitle(const QString &title) override;
};
