#include "app/shell/names_kept_whole.h"

namespace ks::shell {

QString MessageKeptWhole(const std::vector<MessagePart>& parts) {
  QString html;
  for (const MessagePart& part : parts) {
    QString text = part.text.toHtmlEscaped();
    // A line of its own within a paragraph stays a line of its own.
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    // white-space:pre makes the paragraph's lines unbreakable.
    html += part.whole ? QStringLiteral("<p style=\"white-space:pre\">") + text + QStringLiteral("</p>")
                       : QStringLiteral("<p>") + text + QStringLiteral("</p>");
  }
  return html;
}

}  // namespace ks::shell
