/*
 * Runs the update check on literal XML documents and over real HTTP on the loopback address, then
 * reads back what it would show. HandleDocument takes a document directly, which tests the reading
 * rules without a network. Start takes a primary and a fallback address and reports through
 * Finished. DocServer lives in the test's own thread, so its slots run while WaitUntil waits for
 * that signal. Link filtering is static and needs no instance.
 */
#include "app/shell/update_check.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

// A small HTTP server on 127.0.0.1 that serves fixed documents by path and
// counts the requests for each.
class DocServer : public QObject {
 public:
  DocServer() {
    // Port 0 lets the system pick a free port; url() reads the real one back afterwards.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          QByteArray req = s->readAll();
          // "GET /primary.xml HTTP/1.1" splits at the spaces, so part 1 is the path. A path
          // missing from docs is still counted and gets an empty body with status 200.
          QByteArray path = req.split(' ').value(1);
          hits[path]++;
          QByteArray body = docs.value(path);
          s->write("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\n\r\n" + body);
          s->disconnectFromHost();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  QMap<QByteArray, QByteArray> docs;
  QMap<QByteArray, int> hits;

 private:
  QTcpServer server_;
};

TEST(UpdateCheck, BuildAboveOursShowsTheItem) {
  TestApp();
  // Build 5301 shows the item and 5300 does not, though its caption is kept. A build that is not a
  // number leaves the caption empty even with a message after it.
  struct Case {
    const char* doc;
    bool visible;
    const char* caption;
  } cases[] = {
      {"<r><ksTavik><short_message>New!</short_message><build>5301</build></ksTavik></r>", true, "New!"},
      {"<r><ksTavik><build>5300</build><short_message>Same</short_message></ksTavik></r>", false, "Same"},
      {"<r><build>9999</build></r>", false, ""},  // primary: nodes outside ksTavik are not read
      {"<r><ksTavik><build>x1</build><short_message>late</short_message></ksTavik></r>", false, ""},
  };
  for (auto& c : cases) {
    UpdateCheck u;
    u.HandleDocument(c.doc);
    EXPECT_EQ(u.updateVisible(), c.visible) << c.doc;
    EXPECT_EQ(u.caption(), QString(c.caption)) << c.doc;
  }
}

TEST(UpdateCheck, FetchesTheFallbackOnceWhenThePrimaryHasNoRoot) {
  TestApp();
  DocServer srv;
  srv.docs["/primary.xml"] = "";  // no root element
  srv.docs["/fallback.xml"] =
      "<r><build>5301</build><website_url>javascript:alert(1)</website_url><message>Get it?</message></r>";
  UpdateCheck u;
  bool done = false;
  QObject::connect(&u, &UpdateCheck::Finished, [&] { done = true; });
  u.Start(srv.url("/primary.xml"), srv.url("/fallback.xml"));
  ASSERT_TRUE(WaitUntil([&] { return done; }));
  EXPECT_EQ(srv.hits["/primary.xml"], 1);
  EXPECT_EQ(srv.hits["/fallback.xml"], 1);
  EXPECT_TRUE(u.updateVisible());  // the fallback's direct children are update nodes
  EXPECT_EQ(u.message(), "Get it?");
  EXPECT_FALSE(UpdateCheck::IsOpenableLink(u.link()));
}

TEST(UpdateCheck, NoAddressMakesNoRequest) {
  TestApp();
  UpdateCheck u;
  u.Start(QString(), QString());
  EXPECT_EQ(u.requestsMade(), 0);
  // An address that is not HTTP counts as no address.
  u.Start("file:///etc/passwd", QString());
  EXPECT_EQ(u.requestsMade(), 0);
}

TEST(UpdateCheck, OnlyHttpLinksOpen) {
  EXPECT_TRUE(UpdateCheck::IsOpenableLink("https://example.invalid/get"));
  EXPECT_TRUE(UpdateCheck::IsOpenableLink("http://127.0.0.1:8/x"));
  EXPECT_FALSE(UpdateCheck::IsOpenableLink("javascript:alert(1)"));
  EXPECT_FALSE(UpdateCheck::IsOpenableLink("file:///tmp/x"));
  EXPECT_FALSE(UpdateCheck::IsOpenableLink(""));
}

}  // namespace
}  // namespace ks::shell
