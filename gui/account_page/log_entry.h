#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "platform/clock.h"

// One line of an account's operation log: "[hh:mm:ss]", two blanks, the
// text, CR LF.
QString FormatLogLine(const LocalTime& time, const std::string& text);

// The list entries of a log line, top first: the line itself while it holds
// at most 50 characters (the line end counts), else the first 49 characters
// (50 when a two-character step of non-ASCII characters ends there) and the
// rest, indented by 18 blanks and never split again.
QStringList SplitLogEntry(const QString& line);
