// The Help menu's files (manual, licence, readme) and web site.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_program.h"
#include "app/shell/names_kept_whole.h"
#include "app/shell/shell_env.h"
#include "app/shell/tvp.h"

namespace ks::shell {

namespace {

QString T(const std::string& text) { return QString::fromStdString(text); }

QString Documents() { return QString::fromStdString(ks::RunningProgramLayout().documents); }

// The first readable of stem + language + suffix and stem + its first two
// letters + suffix, else fallback.
QString FileOfLanguage(const QString& stem, const QString& suffix, const QString& fallback) {
  const QString lang = LanguageCodeText();
  for (const QString& candidate : {stem + lang + suffix, stem + lang.left(2) + suffix}) {
    if (QFileInfo(candidate).isReadable()) return candidate;
  }
  // Neither is there (the documentation is left out): what the user misses
  // is the file of their own language, so that is the one a message names.
  if (!QFileInfo(fallback).isReadable() && lang.left(2) != QLatin1String("en")) return stem + lang.left(2) + suffix;
  return fallback;
}

// A Help item's caption as the menu shows it, without its accelerator mark.
QString ItemCaption(const QObject& window, const QString& item) {
  const auto* action = window.findChild<QAction*>(item);
  QString caption = action ? action->text() : QString();
  return caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

}  // namespace

QString TVP::ManualPath() const {
  const QString base = Documents() + "manuals/Kestrum-";
  return FileOfLanguage(base, ".pdf", base + "en.pdf");
}

QString TVP::LicensePath() const {
  // The licence in the user's language when there is one (the English text is
  // the only one shipped), else the English one; without either, the same
  // licence as every Debian system keeps it.
  const QString own = Documents() + "license/EULA_" + LanguageCodeText().left(2) + ".txt";
  if (QFileInfo(own).isReadable()) return own;
  const QString english = Documents() + "license/EULA_en.txt";
  if (!QFileInfo(english).isReadable() && QFileInfo(QString::fromLatin1(kSystemLicenseText)).isReadable())
    return QString::fromLatin1(kSystemLicenseText);
  return english;
}

QString TVP::ReadmePath() const { return FileOfLanguage(Documents() + "Readme-", ".txt", Documents() + "Readme.txt"); }

void TVP::HelpContentsClick(const QString& item) {
  if (item == QLatin1String("CheckforUpdates")) {
    QMessageBox::information(this, windowTitle(), QString::fromStdString(texts::Tx(texts::Label::CadenaNewVersion)));
    return;
  }
  if (item == QLatin1String("LicenseAgreement")) {
    OpenHelpFile(LicensePath(), ItemCaption(*this, item));
  } else if (item == QLatin1String("HelpContents")) {
    OpenHelpFile(ReadmePath(), ItemCaption(*this, item));
  } else if (item == QLatin1String("ZelvoWebsite")) {
    const QString target = ReadStringSetting("MakerWebSiteAddress");
    if (UpdateCheck::IsOpenableLink(target) && services_.openExternal) services_.openExternal(target);
  }
}

void TVP::Manual1Click() { OpenHelpFile(ManualPath(), ItemCaption(*this, QStringLiteral("Manual1"))); }

std::function<bool(const std::string&, std::function<void()>)> TVP::DocumentOpener() {
  return [this](const std::string& path, std::function<void()> failed) {
    const QString file = QString::fromStdString(path);
    if (services_.openDocument) return services_.openDocument(file, [failed](NotShown) { failed(); });
    return services_.openExternal && services_.openExternal(file);
  };
}

void TVP::ShowWebsiteItemWhenSet() {
  if (auto* website = findChild<QAction*>(QStringLiteral("ZelvoWebsite")))
    website->setVisible(UpdateCheck::IsOpenableLink(ReadStringSetting("MakerWebSiteAddress")));
}

void TVP::OpenHelpFile(const QString& path, const QString& caption) {
  if (!QFileInfo::exists(path)) {
    // A system may leave out the packages' documentation (slim images exclude
    // /usr/share/doc): the program works on without it and says so.
    ShowMessageBox(T(texts::Translate("The documentation is not installed on this system: %1 is missing."))
                       .arg(path)
                       .toStdString(),
                   caption.toStdString(), kMbIconError);
    return;
  }
  if (!QFileInfo(path).isReadable()) {
    ShowMessageBox(texts::Tx(texts::Label::CadenaCantOpenFile) + ": " + path.toStdString(), caption.toStdString(),
                   kMbIconError);
    return;
  }
  QPointer<TVP> self(this);
  auto notShown = [self, path, caption](NotShown why) {
    if (self) self->TellHelpFileNotShown(path, caption, why);
  };
  bool started = false;
  if (services_.openDocument)
    started = services_.openDocument(path, notShown);
  else if (services_.openExternal)
    started = services_.openExternal(path);
  // Nothing could even be started: no opener is installed.
  if (!started) notShown(NotShown::NoOpener);
}

void TVP::TellHelpFileNotShown(const QString& path, const QString& caption, NotShown why) {
  const bool pdf = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
  QString reason, command;
  switch (why) {
    case NotShown::NoViewer:
      reason = pdf ? T(texts::Translate("No program to show PDF files is installed."))
                   : T(texts::Translate("No program to show text files is installed."));
      break;
    case NotShown::NoOpener:
      // The package's name on a line of its own, in the command that
      // installs it: copied, it is the name apt knows.
      reason = T(texts::Translate("The program that opens documents is not installed. This command installs it:"));
      command = QStringLiteral("sudo apt install xdg-utils");
      break;
    case NotShown::ViewerFailed:
      reason = T(texts::Translate("The program that shows the file ended with an error."));
      break;
    case NotShown::Failed: reason = T(texts::Tx(texts::Label::CadenaCantOpenFile)) + "."; break;
  }
  // The path stays as it is: a user copies it to open the file by hand.
  std::vector<MessagePart> parts{{reason}};
  if (!command.isEmpty()) parts.push_back({command, true});
  parts.push_back(
      {T(texts::Translate("You can open %1 with a program of your choice, or save a copy of it.")).arg(path)});
  const QString text = MessageKeptWhole(parts);
  QMessageBox box(QMessageBox::Warning, caption, QString(), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("HelpFileNotShown"));
  box.setTextFormat(Qt::RichText);
  box.setText(text);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPushButton* save = box.addButton(T(texts::Translate("Save a Copy...")), QMessageBox::ActionRole);
  save->setObjectName(QStringLiteral("SaveCopy"));
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  if (box.clickedButton() != save) return;

  const QFileInfo source(path);
  FileDialogRequest request;
  request.initialFolder = QDir::homePath();
  request.fileName = source.fileName();
  request.filter = "*." + source.suffix();
  const QString target = services_.saveDialog ? services_.saveDialog(request) : QString();
  if (target.isEmpty() || QFileInfo(target) == source) return;
  // The Save dialog asked before an existing file is replaced.
  QFile::remove(target);
  QFile file(path);
  if (!file.copy(target))
    ShowMessageBox(texts::Tx(texts::Label::CadenaCantWriteFile) + " " + target.toStdString() + ": " +
                       file.errorString().toStdString(),
                   caption.toStdString(), kMbIconError);
}

}  // namespace ks::shell
