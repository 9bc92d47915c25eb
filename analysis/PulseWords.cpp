#include "PulseWords.h"

#include <cmath>

namespace {

// The sensor's whole range of raw pressure units.
constexpr double SENSOR_RANGE = 65535.0;

QString PerMinute(const std::optional<double>& dPerMin) {
    return dPerMin && std::isfinite(*dPerMin) ? QString::number(*dPerMin, 'f', 1) : MissingText();
}

}  // namespace

QString FlagWord(BeatFlag flag) {
    switch (flag) {
        case BEAT_IRREGULAR:
            return PulseWords::tr("节律不齐");
        case BEAT_CLIPPED:
            return PulseWords::tr("削波");
        case BEAT_AMPLITUDE:
            return PulseWords::tr("幅度异常");
        case BEAT_SHAPE:
            return PulseWords::tr("形态异常");
        case BEAT_PREMATURE:
            return PulseWords::tr("早搏");
        case BEAT_ARTEFACT:
            return PulseWords::tr("伪迹");
    }
    return {};
}

QString FlagWords(unsigned nFlags, const QString& strSeparator) {
    QStringList words;
    for (const BeatFlag flag : ALL_BEAT_FLAGS)
        if ((nFlags & flag) != 0)
            words << FlagWord(flag);
    return words.join(strSeparator);
}

QString MissingText() {
    return QStringLiteral("--");
}

QString NoNotchText() {
    return PulseWords::tr("无降中峡");
}

bool ComesFromNotch(PulseParam param) {
    switch (param) {
        case PARAM_H4:
        case PARAM_H5:
        case PARAM_H5_NOTCH:
        case PARAM_T4:
        case PARAM_T5:
        case PARAM_H4_H1:
        case PARAM_H5_H1:
        case PARAM_AREA_SYSTOLIC:
        case PARAM_AREA_DIASTOLIC:
            return true;
        default:
            return false;
    }
}

QString ParamValueText(const std::optional<double>& dValue, PulseParam param, bool bNoNotch) {
    if (dValue && std::isfinite(*dValue))
        return QString::number(*dValue, 'f', ParamInfo(param).nDecimals);
    return bNoNotch && ComesFromNotch(param) ? NoNotchText() : MissingText();
}

QString NoPulseText() {
    return PulseWords::tr("未检测到脉搏");
}

QString RhythmEventsText(const RhythmSummary& rhythm) {
    if (rhythm.bIrregularThroughout)
        return PulseWords::tr("节律始终不齐，不计为早搏");
    return PulseWords::tr("早搏 %1 次（每分钟 %2 次），长间歇 %3 次（每分钟 %4 次）")
        .arg(rhythm.nPremature)
        .arg(PerMinute(rhythm.dPrematurePerMin))
        .arg(rhythm.nPauses)
        .arg(PerMinute(rhythm.dPausesPerMin));
}

QString SweepHintText(const PressureCurve& curve) {
    const double dLeast = PressureCurve::LeastRange();
    return PulseWords::tr(
               "压力未变化：逐渐加压再减压，找出脉搏最强的压力（压力至少需变化 %1，"
               "即量程的 %2 %；目前 %3）")
        .arg(std::lround(dLeast))
        .arg(QString::number(dLeast / SENSOR_RANGE * 100, 'f', 1))
        .arg(std::lround(std::max(curve.dHigh - curve.dLow, 0.0)));
}
