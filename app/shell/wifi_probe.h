// Which wireless networks are visible: the WiFi SD card is found by a fragment
// of its network name.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace ks::shell {

struct VisibleNetwork {
  QString name;
  bool connected = false;
};

// Lists the visible networks; an empty list when the service is missing.
using NetworkLister = std::function<QList<VisibleNetwork>()>;

// The visible networks as NetworkManager lists them (nmcli run with an argument
// list, never through a shell); none when it is absent or fails.
QList<VisibleNetwork> ListNetworksWithNetworkManager();

// 0 no matching network seen, 1 a matching network is visible, 2 it is visible
// and connected.
int FindWifiCard(const QString& fragment, const NetworkLister& lister);

}  // namespace ks::shell
