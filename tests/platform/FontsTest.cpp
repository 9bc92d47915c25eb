#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QRawFont>

#include "Fonts.h"

TEST(Fonts, DialogFontIs12PixelsWithChineseGlyphs) {
    const QFont font = DialogFont();
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_FALSE(font.bold());
    // The dialog texts are Chinese: the font picked must draw them, not boxes.
    const QRawFont raw = QRawFont::fromFont(font);
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x91C7)));  // 采
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x5B9A)));  // 定
}

TEST(Fonts, ReadoutIsBoldTahomaWithA28PixelEm) {
    const QFont font = ReadoutFont();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pixelSize(), 28);
    if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")))
        GTEST_SKIP() << "Tahoma is not installed; the readout falls back to a bold sans";
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(info.bold());
    // Character height (the em) is 28; the cell adds the internal leading on top, measured
    // from the win metrics rather than the typographic ones Qt prefers for this font.
    EXPECT_DOUBLE_EQ(QRawFont::fromFont(font).pixelSize(), 28.0);
    const TextMetrics tm = GetTextMetrics(font);
    EXPECT_EQ(tm.tmAscent, 28);
    EXPECT_EQ(tm.tmDescent, 6);
    EXPECT_EQ(tm.tmHeight, 34);
    EXPECT_EQ(tm.tmInternalLeading, 6);
}
