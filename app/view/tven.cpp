#include "app/view/tven.h"

#include <QVBoxLayout>

#include "app/model/configuration.h"
#include "app/model/record_kinds.h"
#include "app/platform/cp1252.h"

namespace ks::view {

namespace {
QString Narrow(const std::string& bytes) { return QString::fromStdString(text::Cp1252ToUtf8(bytes)); }
}  // namespace

TVen::TVen(QWidget* parent) : QWidget(parent) {
  setObjectName("TVen");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  HojaPestanyas = new QTabWidget(this);
  HojaPestanyas->setObjectName("HojaPestanyas");
  summary_ = new QLabel(HojaPestanyas);
  summary_->setObjectName("HojaSummary");
  summary_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  summary_->setMargin(12);
  HojaPestanyas->addTab(summary_, tr("Summary"));
  layout->addWidget(HojaPestanyas);
}

TVen::~TVen() = default;

bool TVen::RecordTimes(DateTime& first, DateTime& latest) const {
  if (measurement_.records.IsEmpty()) return false;
  first = measurement_.records.FirstTime();
  latest = measurement_.records.LatestTime();
  return true;
}

void TVen::ApplyCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

QString TVen::SummaryText() const {
  const Configuration& c = measurement_.config;
  QString notes;
  for (const std::string& n : c.notes) notes += Narrow(n) + "<br>";
  int events = 0;
  ForEachRecordKind([&](const RecordKind& kind) {
    if (kind.event) events += measurement_.records.CountOfType(kind.code);
  });
  return QStringLiteral(
             "<h3>%1</h3><table cellspacing=4>"
             "<tr><td><b>Client</b></td><td>%2</td></tr>"
             "<tr><td><b>Recording location</b></td><td>%3</td></tr>"
             "<tr><td><b>Instrument</b></td><td>%4 (%5, %6)</td></tr>"
             "<tr><td><b>Nominal</b></td><td>%7 V, %8 Hz</td></tr>"
             "<tr><td><b>Records</b></td><td>%9</td></tr>"
             "<tr><td><b>Events</b></td><td>%10</td></tr>"
             "<tr><td><b>Screens</b></td><td>%11</td></tr>"
             "<tr><td valign=top><b>Notes</b></td><td>%12</td></tr></table>")
      .arg(Narrow(c.measName), Narrow(c.client), Narrow(c.recordingLocation), Narrow(c.deviceType), Narrow(c.ns),
           Narrow(c.fw))
      .arg(c.VNom)
      .arg(c.FNom)
      .arg(measurement_.records.ItemCount())
      .arg(events)
      .arg(static_cast<int>(measurement_.screens.size()))
      .arg(notes);
}

void TVen::LoadView() {
  summary_->setText(SummaryText());
  ViewLoaded = true;
}

}  // namespace ks::view
