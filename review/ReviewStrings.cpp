#include "ReviewStrings.h"

#include <QStringList>

QString ReviewStrings::WindowTitle(const QString& strFile) {
    return tr("回顾 - %1").arg(strFile);
}

QString ReviewStrings::CompareTitle(const QString& strA, const QString& strB) {
    return tr("比较 - %1 与 %2").arg(strA, strB);
}

QString ReviewStrings::BeatTitle(const ReviewedBeat& beat) {
    return tr("%1 s 处的一搏").arg(QString::number(beat.beat.dOnset, 'f', 3));
}

QString ReviewStrings::FlagWord(BeatFlag flag) {
    switch (flag) {
        case BEAT_IRREGULAR:
            return tr("不规则");
        case BEAT_CLIPPED:
            return tr("削顶");
        case BEAT_AMPLITUDE:
            return tr("幅度异常");
        case BEAT_SHAPE:
            return tr("形态异常");
        case BEAT_PREMATURE:
            return tr("早搏");
        case BEAT_ARTEFACT:
            return tr("伪迹");
    }
    return QString();
}

QString ReviewStrings::FlagWords(unsigned nFlags) {
    QStringList words;
    for (BeatFlag flag : ALL_BEAT_FLAGS)
        if (nFlags & flag)
            words << FlagWord(flag);
    return words.join(tr("、"));
}

QString ReviewStrings::FlaggedAs(const QString& strReasons) {
    return tr("分析标记：%1").arg(strReasons);
}

QString ReviewStrings::MarkWords(unsigned nMarks) {
    QStringList words;
    if (nMarks & REVIEW_REJECTED)
        words << tr("已剔除");
    if (nMarks & REVIEW_ADDED)
        words << tr("已添加");
    if (nMarks & REVIEW_MOVED)
        words << tr("已移动");
    if (nMarks & REVIEW_ACCEPTED)
        words << tr("已接受");
    return tr("回顾：%1").arg(words.join(tr("、")));
}

QString ReviewStrings::ValueText(const std::optional<double>& value, PulseParam param,
                                 bool bNoNotch) {
    const bool bNotchParam = param == PARAM_H4 || param == PARAM_H5 || param == PARAM_H5_NOTCH ||
                             param == PARAM_T4 || param == PARAM_T5 || param == PARAM_H4_H1 ||
                             param == PARAM_H5_H1;
    if (!value)
        return bNoNotch && bNotchParam ? tr("无降中峡") : QStringLiteral("--");
    return QString::number(*value, 'f', ParamInfo(param).nDecimals);
}

QString ReviewStrings::BeatParams(const ReviewedBeat& rb) {
    QStringList lines;
    lines << BeatTitle(rb);
    const QString reasons = FlagWords(rb.beat.nFlags);
    if (!reasons.isEmpty())
        lines << FlaggedAs(reasons);
    if (rb.nMarks != 0)
        lines << MarkWords(rb.nMarks);
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const auto param = static_cast<PulseParam>(i);
        lines << QStringLiteral("%1\t%2").arg(QString::fromLatin1(ParamInfo(param).pszLabel),
                                              ValueText(rb.beat.params[static_cast<std::size_t>(i)],
                                                        param, rb.beat.bNoNotch));
    }
    return lines.join(QLatin1Char('\n'));
}

QString ReviewStrings::Summary(const TakeFigures& f, const ReviewSession& session) {
    QStringList lines;
    const RhythmSummary& r = f.rhythm;
    lines << tr("%1 搏，计入 %2 搏").arg(r.nAll).arg(r.nBeats);
    if (!r.HasPulse()) {
        lines << tr("未检测到脉搏");
    } else {
        lines << tr("平均脉率 %1 次/分").arg(QString::number(*r.dMeanRate, 'f', 1));
        const auto ms = [](const std::optional<double>& s) {
            return s ? QString::number(*s * 1000.0, 'f', 0) : QStringLiteral("--");
        };
        lines << tr("SDNN %1 ms，RMSSD %2 ms").arg(ms(r.dSdnn), ms(r.dRmssd));
        if (r.dIrregularShare)
            lines << tr("不规则 %1 %").arg(QString::number(*r.dIrregularShare * 100.0, 'f', 1));
        lines << tr("早搏 %1 次，停搏 %2 次").arg(r.nPremature).arg(r.nPauses);
        if (r.bIrregularThroughout)
            lines << tr("节律全程不规则");
    }
    if (f.pressure.dBestPressure)
        lines << tr("最佳压力 %1").arg(QString::number(*f.pressure.dBestPressure, 'f', 0));
    else
        lines << tr("压力未扫过足够范围，无压力—幅度曲线");
    for (const auto& [level, stats] : f.levels) {
        const ParamStat& h1 = stats[PARAM_H1];
        const ParamStat& h3h1 = stats[PARAM_H3_H1];
        lines << tr("%1：h1 %2，h3/h1 %3（%4 搏）")
                     .arg(LevelWord(level), ValueText(h1.dMean, PARAM_H1),
                          ValueText(h3h1.dMean, PARAM_H3_H1))
                     .arg(h1.nCount);
    }
    int nRejected = 0, nAdded = 0, nMoved = 0;
    for (const ReviewedBeat& b : session.Beats()) {
        nRejected += (b.nMarks & REVIEW_REJECTED) ? 1 : 0;
        nAdded += (b.nMarks & REVIEW_ADDED) ? 1 : 0;
        nMoved += (b.nMarks & REVIEW_MOVED) ? 1 : 0;
    }
    lines << tr("更正：剔除 %1，添加 %2，移动 %3").arg(nRejected).arg(nAdded).arg(nMoved);
    return lines.join(QLatin1Char('\n'));
}

QString ReviewStrings::Analysing() {
    return tr("正在分析…");
}

QString ReviewStrings::CannotOpen(const QString& strFile, const QString& strWhy) {
    return tr("无法回顾 %1：%2").arg(strFile, strWhy);
}

QString ReviewStrings::CannotSave(const QString& strWhy) {
    return tr("更正未保存：%1").arg(strWhy);
}

QString ReviewStrings::Warning(const QString& strWhy) {
    return tr("注意：%1").arg(strWhy);
}

QString ReviewStrings::Unmatched(int nEdits) {
    return tr("%1 项已保存的更正找不到对应的搏动，未应用").arg(nEdits);
}

QString ReviewStrings::AskSave() {
    return tr("更正尚未保存。关闭前保存吗？");
}

QString ReviewStrings::Saved(const QString& strFile) {
    return tr("已保存 %1").arg(strFile);
}

QString ReviewStrings::NotStored(const QString& strWhy) {
    return tr("复核已保存到文件，但未能存入数据库：%1").arg(strWhy);
}

QString ReviewStrings::ScaledToH1() {
    return tr("按 h1 缩放");
}

QString ReviewStrings::AverageBeats() {
    return tr("平均搏动（足点对齐）");
}

QString ReviewStrings::PressureCurves() {
    return tr("压力—幅度曲线");
}

QString ReviewStrings::Parameter() {
    return tr("参数");
}

QString ReviewStrings::Difference() {
    return tr("差值 (B−A)");
}

QString ReviewStrings::RateRow() {
    return tr("脉率（次/分）");
}

QString ReviewStrings::PrematureRow() {
    return tr("早搏（次）");
}

QString ReviewStrings::BestPressureRow() {
    return tr("最佳压力");
}

QString ReviewStrings::LevelWord(const std::string& strLevel) {
    if (strLevel == "light")
        return tr("浮取");
    if (strLevel == "medium")
        return tr("中取");
    if (strLevel == "deep")
        return tr("沉取");
    return QString::fromStdString(strLevel);
}
