#pragma once

#include <QCoreApplication>

namespace SFile {

// The contexts the document's texts are translated in. The open and launch
// messages keep the window's, in which they were first translated.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(SFile)
};
struct WindowTexts {
    Q_DECLARE_TR_FUNCTIONS(frmMain)
};

} // namespace SFile
