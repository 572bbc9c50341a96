#include "ui/frmMain.h"

#include "document/SFile.h"

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    SFile::setFileName(QString::fromLatin1(SFile::Untitled));
    SFile::setFileFlag(SFile::False, *this);
}

void frmMain::setTitle(const QString &title)
{
    setWindowTitle(title);
}
