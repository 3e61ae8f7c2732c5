/*
 * Fetches a small XML document over HTTP and keeps what it says about a newer build. Start leads
 * through Fetch and OnReply to HandleDocument, which hands single nodes to ReadUpdateNode. A
 * failed download is passed on as an empty document, so it takes the same way to the fallback
 * address as one without a root element. Results stay in the members, and listeners learn of them
 * through the signals.
 */
#include "app/shell/update_check.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

namespace ks::shell {

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {}

bool UpdateCheck::IsOpenableLink(const QString& link) {
  QUrl u(link.trimmed(), QUrl::StrictMode);
  if (!u.isValid() || u.host().isEmpty()) return false;
  QString scheme = u.scheme().toLower();
  return scheme == "http" || scheme == "https";
}

void UpdateCheck::Start(const QString& primary, const QString& fallback) {
  fallback_ = fallback;
  // Set before fetching, since HandleDocument reads it to decide on the second attempt.
  fallbackPending_ = true;
  Fetch(primary);
}

void UpdateCheck::Fetch(const QString& address) {
  if (!IsOpenableLink(address)) {
    emit Finished();
    return;
  }
  if (!net_) net_ = new QNetworkAccessManager(this);
  QNetworkRequest req{QUrl(address)};
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // In milliseconds; a timed-out reply finishes with an error and so counts as empty.
  req.setTransferTimeout(15000);
  ++requests_;
  QNetworkReply* reply = net_->get(req);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64 total) {
    // The announced total may be -1 for unknown, so the bytes received are checked too. The limit
    // is 1048576 bytes.
    if (got > kMaxDocumentBytes || total > kMaxDocumentBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply]() { OnReply(reply); });
}

void UpdateCheck::OnReply(QNetworkReply* reply) {
  reply->deleteLater();
  QByteArray body;
  if (reply->error() == QNetworkReply::NoError) body = reply->readAll().left(kMaxDocumentBytes);
  HandleDocument(body);
}

void UpdateCheck::HandleDocument(const QByteArray& xml) {
  QXmlStreamReader r(xml);
  bool hasRoot = false;
  // Find the root element.
  while (!r.atEnd()) {
    if (r.readNext() == QXmlStreamReader::StartElement) {
      hasRoot = true;
      break;
    }
  }
  if (hasRoot) {
    bool broken = false;
    // Children of the root, in order.
    while (!broken && r.readNextStartElement()) {
      // Nodes inside ksTavik always count; those directly under the root count only once the
      // fallback has been used up.
      if (r.name() == QLatin1String("ksTavik")) {
        while (!broken && r.readNextStartElement()) {
          QString name = r.name().toString();
          // Reads up to the end tag, which leaves the reader ready for the next sibling.
          QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
          broken = !ReadUpdateNode(name, text);
        }
      } else if (!fallbackPending_) {
        QString name = r.name().toString();
        QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
        broken = !ReadUpdateNode(name, text);
      } else {
        r.skipCurrentElement();
      }
    }
    // Sent even after a bad build number; nodes read before it keep their values.
    emit Changed();
    emit Finished();
    return;
  }
  if (fallbackPending_) {
    // Cleared first, so a second document without a root ends in Finished instead of another
    // request.
    fallbackPending_ = false;
    Fetch(fallback_);
    return;
  }
  emit Finished();
}

// False when the node breaks the handling of the rest of the document.
bool UpdateCheck::ReadUpdateNode(const QString& name, const QString& text) {
  if (name == QLatin1String("build")) {
    bool ok = false;
    int build = text.trimmed().toInt(&ok);
    if (!ok) {
      emit DocumentError(QStringLiteral("'%1' is not a valid integer value").arg(text));
      return false;
    }
    // Build 5301 shows the update, 5300 does not; nothing here hides it again.
    if (build > kBuildNumber) visible_ = true;
  } else if (name == QLatin1String("short_message")) {
    caption_ = text;
  } else if (name == QLatin1String("website_url")) {
    link_ = text;
  } else if (name == QLatin1String("message")) {
    message_ = text;
  }
  return true;
}

}  // namespace ks::shell
