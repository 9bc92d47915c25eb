#include "Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QStringList>

namespace {

constexpr int DIALOG_FONT_PX = 12;
constexpr int READOUT_CHAR_HEIGHT_PX = 28;

// fontconfig does not search Wine's font folder, so its Tahoma is registered by hand.
constexpr const char* TAHOMA_FILES[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

int ReadU16(const QByteArray& table, int offset) {
    return (static_cast<unsigned char>(table[offset]) << 8) |
           static_cast<unsigned char>(table[offset + 1]);
}

void RegisterTahoma() {
    static const bool bDone = [] {
        for (const char* path : TAHOMA_FILES) {
            if (QFile::exists(QString::fromLatin1(path)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        }
        return true;
    }();
    (void)bDone;
}

}  // namespace

QFont DialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Droid Sans Fallback")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(DIALOG_FONT_PX);
    font.setWeight(QFont::Normal);
    return font;
}

QFont ReadoutFont() {
    RegisterTahoma();
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // The readout asks for a character height of 28 (a negative font height): ascent plus
    // descent less the internal leading, which is the em size. Qt's pixel size is the em
    // size, so 28 px is the same font; the cell (QFontMetrics::height) comes out taller.
    font.setPixelSize(READOUT_CHAR_HEIGHT_PX);
    return font;
}

TextMetrics GetTextMetrics(const QFont& font) {
    // usWinAscent and usWinDescent sit at bytes 74 and 76 of the OS/2 table.
    constexpr int WIN_ASCENT_OFFSET = 74;
    constexpr int WIN_DESCENT_OFFSET = 76;
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
    if (os2.size() < WIN_DESCENT_OFFSET + 2 || raw.unitsPerEm() <= 0) {
        const QFontMetrics fm(font);
        const int nEm = qRound(raw.isValid() ? raw.pixelSize() : fm.height());
        return {fm.height(), fm.ascent(), fm.descent(), qMax(0, fm.height() - nEm)};
    }
    const qreal scale = raw.pixelSize() / raw.unitsPerEm();
    const int nAscent = qRound(ReadU16(os2, WIN_ASCENT_OFFSET) * scale);
    const int nDescent = qRound(ReadU16(os2, WIN_DESCENT_OFFSET) * scale);
    const int nHeight = nAscent + nDescent;
    return {nHeight, nAscent, nDescent, qMax(0, nHeight - qRound(raw.pixelSize()))};
}
