// The one way a start time is written: ISO 8601 with the UTC offset spelt out.
#pragma once

#include <QDateTime>
#include <QString>

// "2026-01-01T09:30:00+08:00": the offset always as digits, never "Z", so every file and
// report of one observation states its start alike.
QString StartTimeText(const QDateTime& when);
