// The colours of the examination window and its guided bar, one place for views and tests.
#pragma once

#include <QColor>

inline const QColor EXAM_BAND_IDLE(0xd0, 0xd0, 0xd0);
inline const QColor EXAM_BAND_WAITING(0xb8, 0xd4, 0xf0);
inline const QColor EXAM_BAND_CURRENT(0xf0, 0xc8, 0x50);
inline const QColor EXAM_BAND_DONE(0x80, 0xc8, 0x80);
inline const QColor EXAM_BAND_TEXT(0x20, 0x20, 0x20);
inline const QColor EXAM_PRESSURE_MARK(0xc0, 0x10, 0x10);
