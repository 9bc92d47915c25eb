#include "ReportText.h"

#include <algorithm>
#include <cmath>

#include "PulseWords.h"

namespace {

// Indexed directly by PulseParam, so the rows must stay in the enum's order; a missing row would
// leave a null pointer at the end. The macro only marks the text, and its context has to match
// PulseReportText or tr() finds no translation.
const char* const PARAM_NAMES[PARAM_COUNT] = {
    QT_TRANSLATE_NOOP("PulseReportText", "主波幅度"),
    QT_TRANSLATE_NOOP("PulseReportText", "重搏前波幅度"),
    QT_TRANSLATE_NOOP("PulseReportText", "降中峡幅度"),
    QT_TRANSLATE_NOOP("PulseReportText", "重搏波幅度"),
    QT_TRANSLATE_NOOP("PulseReportText", "重搏波高于降中峡"),
    QT_TRANSLATE_NOOP("PulseReportText", "脉动周期"),
    QT_TRANSLATE_NOOP("PulseReportText", "起点至主波峰"),
    QT_TRANSLATE_NOOP("PulseReportText", "起点至降中峡"),
    QT_TRANSLATE_NOOP("PulseReportText", "降中峡至下一起点"),
    QT_TRANSLATE_NOOP("PulseReportText", "主波 2/3 高处宽度"),
    QT_TRANSLATE_NOOP("PulseReportText", "重搏前波与主波之比"),
    QT_TRANSLATE_NOOP("PulseReportText", "降中峡与主波之比"),
    QT_TRANSLATE_NOOP("PulseReportText", "重搏波与主波之比"),
    QT_TRANSLATE_NOOP("PulseReportText", "主波宽度与周期之比"),
    QT_TRANSLATE_NOOP("PulseReportText", "主波时间与周期之比"),
    QT_TRANSLATE_NOOP("PulseReportText", "收缩期面积"),
    QT_TRANSLATE_NOOP("PulseReportText", "舒张期面积"),
};

}  // namespace

QString ParamName(PulseParam param) {
    return PulseReportText::tr(PARAM_NAMES[param]);
}

QString ParamUnitText(PulseParam param) {
    switch (ParamInfo(param).unit) {
        case ParamUnit::Raw:
            return PulseReportText::tr("原始值");
        case ParamUnit::Seconds:
            return QStringLiteral("s");
        case ParamUnit::Ratio:
            return {};
        case ParamUnit::RawSeconds:
            return PulseReportText::tr("原始值·s");
    }
    return {};
}

QString ReportHandText(const QString& strHand) {
    if (strHand == QLatin1String("left"))
        return PulseReportText::tr("左手");
    if (strHand == QLatin1String("right"))
        return PulseReportText::tr("右手");
    return strHand;
}

QString ReportPositionText(const QString& strPosition) {
    if (strPosition == QLatin1String("cun"))
        return PulseReportText::tr("寸");
    if (strPosition == QLatin1String("guan"))
        return PulseReportText::tr("关");
    if (strPosition == QLatin1String("chi"))
        return PulseReportText::tr("尺");
    if (strPosition == QLatin1String("other"))
        return PulseReportText::tr("其他部位");
    return strPosition;
}

QString ReportDepthText(const QString& strDepth) {
    if (strDepth == QLatin1String("light"))
        return PulseReportText::tr("浮");
    if (strDepth == QLatin1String("medium"))
        return PulseReportText::tr("中");
    if (strDepth == QLatin1String("deep"))
        return PulseReportText::tr("沉");
    if (strDepth == QLatin1String("sweep"))
        return PulseReportText::tr("压力扫描");
    if (strDepth == QLatin1String("guided"))
        return PulseReportText::tr("浮中沉引导");
    return strDepth;
}

QString SexText(const QString& strSex) {
    if (strSex == QLatin1String("M"))
        return PulseReportText::tr("男");
    if (strSex == QLatin1String("F"))
        return PulseReportText::tr("女");
    return QStringLiteral("--");
}

std::optional<int> AgeOn(const QDate& birth, const QDate& day) {
    if (!birth.isValid() || !day.isValid() || day < birth)
        return std::nullopt;
    int nYears = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --nYears;
    return nYears;
}

QString FormatValue(const std::optional<double>& dValue, int nDecimals) {
    if (!dValue || !std::isfinite(*dValue))
        return MissingText();
    return QString::number(*dValue, 'f', nDecimals);
}

QString FormatClock(double dSeconds) {
    // Rounding comes before splitting so that a carry reaches the higher units: 59.6 becomes 60
    // and prints "1:00", 3599.5 becomes 3600 and prints "1:00:00". Negative times and NaN become
    // 0.
    const long nTotal = std::lround(std::max(0.0, dSeconds));
    const long h = nTotal / 3600, m = nTotal / 60 % 60, s = nTotal % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}
