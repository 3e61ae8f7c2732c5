/*
 * Lists the visible wireless networks through the nmcli tool and looks for one whose name contains
 * a given fragment. Any failure of the tool gives an empty list.
 */
#include "app/shell/wifi_probe.h"

#include <QProcess>
#include <QStandardPaths>

namespace ks::shell {

QList<VisibleNetwork> ListNetworksWithNetworkManager() {
  QList<VisibleNetwork> out;
  QString nmcli = QStandardPaths::findExecutable("nmcli");
  if (nmcli.isEmpty()) return out;
  QProcess p;
  p.start(nmcli, {"-t", "-f", "ACTIVE,SSID", "dev", "wifi"});
  if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    p.kill();
    return out;
  }
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
  for (const QString& line : lines) {
    // "yes:Name" — nmcli escapes ':' inside fields as "\:".
    int sep = line.indexOf(':');
    // Also drops the empty piece after the last line break.
    if (sep < 0) continue;
    VisibleNetwork n;
    n.connected = line.left(sep) == QLatin1String("yes");
    n.name = line.mid(sep + 1).replace(QLatin1String("\\:"), QLatin1String(":"));
    out.append(n);
  }
  return out;
}

// Returns 2 for a connected match, 1 for one merely visible and 0 for none; a connected match
// later in the list still wins.
int FindWifiCard(const QString& fragment, const NetworkLister& lister) {
  if (!lister) return 0;
  bool seen = false;
  for (const VisibleNetwork& n : lister()) {
    if (n.name.isEmpty() || !n.name.contains(fragment)) continue;
    if (n.connected) return 2;
    seen = true;
  }
  return seen ? 1 : 0;
}

}  // namespace ks::shell
