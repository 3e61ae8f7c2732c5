// The update check: loads the update-pointer document from the primary
// address and, when it has no root element, once from the fallback address.
// Reports what the update menu item should show. No address, no request.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace ks::shell {

class UpdateCheck : public QObject {
  Q_OBJECT

 public:
  static constexpr int kBuildNumber = 5300;  // the program's own build
  static constexpr qint64 kMaxDocumentBytes = 1 << 20;

  explicit UpdateCheck(QObject* parent = nullptr);

  // Starts loading from primary; an empty or unusable address does nothing.
  void Start(const QString& primary, const QString& fallback);

  // Handles one complete document (also used directly by tests).
  void HandleDocument(const QByteArray& xml);

  bool fallbackPending() const { return fallbackPending_; }
  bool updateVisible() const { return visible_; }
  const QString& caption() const { return caption_; }
  const QString& link() const { return link_; }
  const QString& message() const { return message_; }
  int requestsMade() const { return requests_; }

  // Only http and https links are opened.
  static bool IsOpenableLink(const QString& link);

 signals:
  void Changed();
  void Finished();
  // A node that broke the handling of the document (a build that is no number).
  void DocumentError(const QString& what);

 private:
  void Fetch(const QString& address);
  void OnReply(QNetworkReply* reply);
  bool ReadUpdateNode(const QString& name, const QString& text);

  QNetworkAccessManager* net_ = nullptr;
  QString fallback_;
  bool fallbackPending_ = true;
  bool visible_ = false;
  QString caption_;
  QString link_;
  QString message_;
  int requests_ = 0;
};

}  // namespace ks::shell
