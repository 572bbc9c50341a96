#pragma once

class QStyle;

namespace Ui {
class frmMain;
}

// What the main window's form cannot hold: its captions fitted to this
// machine's font and names for its menus' own actions.
namespace FormFinish {

// Finishes the controls `form` set up, as drawn by `style`.
void finish(Ui::frmMain &form, const QStyle *style);

} // namespace FormFinish
