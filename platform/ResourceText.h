// The text of a resource table entry (template, menu, string table) in the program's language.
#pragma once

#include <QString>

// The tables mark their texts with QT_TRANSLATE_NOOP("Resources", ...); the windows look them
// up here as they are built. With no translator installed this is the Chinese text itself.
// utf8 may be null: an empty string.
QString ResourceText(const char* utf8);
