#include "app/shell/names_kept_whole.h"

#include <QRegularExpression>

namespace ks::shell {

QString NamesKeptWhole(const QString& plain) {
  static const QRegularExpression kHyphenInAWord(QStringLiteral("(?<=[A-Za-z0-9])-(?=[A-Za-z0-9])"));
  QString text = plain;
  return text.replace(kHyphenInAWord, QStringLiteral("-") + QChar(kWordJoiner));
}

}  // namespace ks::shell
