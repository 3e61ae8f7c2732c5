// The shell's services as the program provides them: measurement files into
// view windows and Qt message boxes for the file code.
#pragma once

#include <QMdiArea>

#include "app/file/measurement_file.h"
#include "app/shell/tvp.h"

namespace ks::shell {

class QtFileDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string& text, const std::string& caption) override;
  void Notice(const std::string& text) override;
};

// Opens a measurement file into a new view window of mdi; the view is closed
// again when opening or loading fails.
QWidget* OpenFileIntoView(QMdiArea* mdi, const QString& path, bool batch, bool& renamed, QString& newPath,
                          QString& error, file::FileDialogs& dialogs);
bool SaveViewToFile(QWidget* view, const QString& path, file::FileDialogs& dialogs, bool batch);

ShellServices MakeProgramServices(file::FileDialogs& dialogs);

}  // namespace ks::shell
