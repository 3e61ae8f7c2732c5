// The Spreadsheet page's calls in the view's services, and the filter dialog
// it opens: the main window's `TFrmSpreadFilter` on the page's view.
#pragma once

class QWidget;

namespace ks::shell {

// mainWindow owns the start-up forms (the filter dialog among them).
void InstallSpreadsheetPage(QWidget* mainWindow);

}  // namespace ks::shell
