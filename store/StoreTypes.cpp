#include "StoreTypes.h"

#include <QDateTime>
#include <QRegularExpression>
#include <array>

namespace {

const std::array<const char*, 2> HAND_WORDS = {"left", "right"};
const std::array<const char*, 4> POSITION_WORDS = {"cun", "guan", "chi", "other"};
const std::array<const char*, 5> DEPTH_WORDS = {"light", "medium", "deep", "sweep", "guided"};
const std::array<const char*, 3> STATE_WORDS = {"recording", "complete", "recovered"};

template <typename E, std::size_t N>
std::optional<E> FromWord(const std::array<const char*, N>& words, const QString& strWord) {
    for (std::size_t i = 0; i < N; ++i)
        if (strWord == QLatin1String(words[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

bool HasControl(const QString& strText) {
    for (const QChar c : strText)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    return false;
}

}  // namespace

QString HandWord(Hand hand) { return QLatin1String(HAND_WORDS[std::size_t(hand)]); }
QString PositionWord(Position position) {
    return QLatin1String(POSITION_WORDS[std::size_t(position)]);
}
QString DepthWord(Depth depth) { return QLatin1String(DEPTH_WORDS[std::size_t(depth)]); }
QString TakeStateWord(TakeState state) { return QLatin1String(STATE_WORDS[std::size_t(state)]); }
std::optional<Hand> HandFromWord(const QString& s) { return FromWord<Hand>(HAND_WORDS, s); }
std::optional<Position> PositionFromWord(const QString& s) {
    return FromWord<Position>(POSITION_WORDS, s);
}
std::optional<Depth> DepthFromWord(const QString& s) { return FromWord<Depth>(DEPTH_WORDS, s); }
std::optional<TakeState> TakeStateFromWord(const QString& s) {
    return FromWord<TakeState>(STATE_WORDS, s);
}

QString CheckPatientCode(const QString& strCode) {
    if (strCode.trimmed().isEmpty())
        return QStringLiteral("a patient code cannot be empty");
    if (strCode.size() > PATIENT_CODE_MOST)
        return QStringLiteral("a patient code has at most %1 characters").arg(PATIENT_CODE_MOST);
    if (HasControl(strCode))
        return QStringLiteral("a patient code cannot hold a line end or a control character");
    if (strCode != strCode.trimmed())
        return QStringLiteral("a patient code cannot begin or end with a space");
    return {};
}

QString CheckPatientName(const QString& strName) {
    if (strName.trimmed().isEmpty())
        return QStringLiteral("a patient name cannot be empty");
    if (strName.size() > PATIENT_NAME_MOST)
        return QStringLiteral("a patient name has at most %1 characters").arg(PATIENT_NAME_MOST);
    if (HasControl(strName))
        return QStringLiteral("a patient name cannot hold a line end or a control character");
    return {};
}

QString CheckBirthDate(const QDate& birth, const QDate& today) {
    if (!birth.isValid())
        return QStringLiteral("a birth date is YYYY-MM-DD");
    if (birth > today)
        return QStringLiteral("a birth date cannot be in the future");
    if (birth.year() < 1880)
        return QStringLiteral("a birth date before 1880 is not a living patient's");
    return {};
}

QDate ParseIsoDate(const QString& strText) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!pattern.match(strText).hasMatch())
        return {};
    return QDate::fromString(strText, Qt::ISODate);
}

QString NowIso() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}
