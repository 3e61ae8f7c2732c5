// What the tests of the program's windows share: file dialogs that answer
// "No" and keep their notices, the folder the tests leave their pictures in,
// and running the PDF tools on what they print.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/desktop/silent_dialogs.h"

namespace ks::test {

using desktop::SilentDialogs;

// build/pictures (made when missing): screenshots and printed pages to look at.
inline std::string PictureFolder() {
  const char* build = std::getenv("KESTRUM_BUILD_DIR");
  const std::string pictures = std::string(build ? build : ".") + "/pictures";
  std::filesystem::create_directories(pictures);
  return pictures;
}

// Runs a tool and returns what it wrote to its standard output.
inline QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 60000) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(timeoutMs);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The page count pdfinfo gives, -1 when it gives none.
inline int PdfPages(const QString& pdf) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool("pdfinfo", {pdf}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace ks::test
