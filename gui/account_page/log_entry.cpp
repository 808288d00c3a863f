#include "gui/account_page/log_entry.h"

namespace {

constexpr qsizetype kMaxEntryLength = 50;
constexpr qsizetype kFirstPartLength = 49;
constexpr qsizetype kContinuationIndent = 18;

bool isWide(QChar c) { return c.unicode() > 0x7F; }

}  // namespace

QString FormatLogLine(const LocalTime& time, const std::string& text) {
    return QString::asprintf("[%02d:%02d:%02d]  ", time.hour, time.minute, time.second) +
           QString::fromStdString(text) + QStringLiteral("\r\n");
}

QStringList SplitLogEntry(const QString& line) {
    if (line.size() <= kMaxEntryLength) return {line};
    // Two neighbouring non-ASCII characters are stepped over together, so a
    // pair that was one double-byte character is never torn apart.
    qsizetype split = 0;
    while (split < kFirstPartLength) {
        const bool pair = split + 1 < line.size() && isWide(line[split]) && isWide(line[split + 1]);
        split += pair ? 2 : 1;
    }
    return {line.left(split), QString(kContinuationIndent, ' ') + line.mid(split)};
}
