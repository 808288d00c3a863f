/*
 * Checks how log lines are built and split. FormatLogLine turns a local time and a text into a
 * line: the bracketed time, two blanks, the text, then a CR LF. SplitLogEntry divides such a line
 * into entries: one that fits stays whole, a longer one becomes a start and a single continuation
 * indented by 18 blanks.
 */
#include "gui/account_page/log_entry.h"

#include <gtest/gtest.h>

namespace {

// Single-digit hour, minute and second show the zero padding in the prefix "[09:05:07]  ".
const LocalTime kMorning{2024, 3, 5, 9, 5, 7};

TEST(LogEntry, LineIsTimeTwoBlanksTextAndLineEnd) {
    EXPECT_EQ(FormatLogLine(kMorning, "abc"), QStringLiteral("[09:05:07]  abc\r\n"));
    EXPECT_EQ(FormatLogLine({2024, 3, 5, 23, 59, 0}, "开始扫描..."),
              QStringLiteral("[23:59:00]  开始扫描...\r\n"));
    // An empty text still makes a line of the time alone.
    EXPECT_EQ(FormatLogLine(kMorning, ""), QStringLiteral("[09:05:07]  \r\n"));
}

TEST(LogEntry, LongLinesSplitIntoAStartAndAnIndentedContinuation) {
    // Every continuation entry begins with these 18 blanks.
    const QString indent(18, ' ');
    const QString han = QStringLiteral("中");
    struct Case {
        const char* name;
        QString text;          // between the time prefix and the line end
        QStringList expected;  // the entries, top first, without the prefix
    };
    // The prefix "[09:05:07]  " holds 12 characters and the line end 2.
    const Case cases[] = {
        {"abc stays one entry", "abc", {"abc\r\n"}},
        {"50 characters stay one entry", QString(36, 'a'), {QString(36, 'a') + "\r\n"}},
        {"51 ASCII characters split after 49",
         QString(37, 'a'),
         {QString(37, 'a'), indent + "\r\n"}},
        {"60 ASCII characters: 49 and 11",
         QString(46, 'a'),
         {QString(37, 'a'), indent + QString(9, 'a') + "\r\n"}},
        {"36 Chinese characters make 50 and stay", han.repeated(36), {han.repeated(36) + "\r\n"}},
        {"40 Chinese characters: a pair ends the first part at 50",
         han.repeated(40),
         {han.repeated(38), indent + han.repeated(2) + "\r\n"}},
        {"an odd ASCII start shifts the pairs: 49 in the first part",
         "a" + han.repeated(39),
         {"a" + han.repeated(36), indent + han.repeated(3) + "\r\n"}},
        {"a lone Chinese character before the line end steps alone",
         QString(36, 'a') + han,
         {QString(36, 'a') + han, indent + "\r\n"}},
        {"the continuation is never split again",
         QString(200, 'b'),
         {QString(37, 'b'), indent + QString(163, 'b') + "\r\n"}},
    };
    // Example: 46 'a' make a 60-character line; the start holds the 12-character prefix and 37 'a'
    // (49), and the continuation holds the indent, 9 'a' and the line end.
    for (const Case& c : cases) {
        const QString line = FormatLogLine(kMorning, c.text.toStdString());
        QStringList expected = c.expected;
        // Each case lists its entries without the time prefix, so the first entry gets it here.
        expected[0].prepend("[09:05:07]  ");
        EXPECT_EQ(SplitLogEntry(line), expected) << c.name;
    }
}

}  // namespace
