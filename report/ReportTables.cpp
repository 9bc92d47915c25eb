#include "ReportTables.h"

#include <QDateTime>
#include <QFileInfo>

#include "PulseWords.h"
#include "ReportLayout.h"
#include "ReportText.h"

namespace {

constexpr double BODY_POINTS = 8;
constexpr double TABLE_POINTS = 7.5;
constexpr QColor RULE_COLOR{150, 150, 150};
constexpr QColor NOTE_COLOR{90, 90, 90};

// A parameter no accepted beat had: "无降中峡" where beats without a notch are why.
QString MeanSd(const ParamStat& stat, PulseParam param, const ReportFigures& figures) {
    const int nDecimals = ParamInfo(param).nDecimals;
    if (!stat.dMean)
        return figures.nNoNotch > 0 && ComesFromNotch(param) ? NoNotchText() : MissingText();
    if (!stat.dSd)
        return FormatValue(stat.dMean, nDecimals);
    return QStringLiteral("%1 ± %2").arg(FormatValue(stat.dMean, nDecimals),
                                         FormatValue(stat.dSd, nDecimals));
}

// A third line for a take: the patient, and the visit with the take's place.
void PaintIdentity(PageCanvas& canvas, const ReportIdentity& id, const QString& strStart,
                   QPointF at, double dLine, double dKey, double dColumn) {
    const QDateTime examined = QDateTime::fromString(id.strExamined, Qt::ISODate);
    const QDateTime started = QDateTime::fromString(strStart, Qt::ISODate);
    const QDate day = examined.isValid() ? examined.date() : started.date();
    const std::optional<int> nAge = AgeOn(id.birth, day);
    QStringList patient{id.strPatientCode.isEmpty() ? QStringLiteral("--") : id.strPatientCode};
    patient << (id.strPatientName.isEmpty() ? QStringLiteral("--") : id.strPatientName)
            << SexText(id.strSex)
            << (nAge ? PulseReportText::tr("%1 岁").arg(*nAge) : QStringLiteral("--"));
    QStringList visit;
    visit << (examined.isValid() ? examined.toString(QStringLiteral("yyyy-MM-dd"))
                                 : QStringLiteral("--"))
          << (id.strOperator.isEmpty() ? QStringLiteral("--") : id.strOperator)
          << ReportHandText(id.strHand) + QLatin1Char(' ') + ReportPositionText(id.strPosition) +
                 QLatin1Char(' ') + ReportDepthText(id.strDepth);
    const QString cells[][2] = {
        {PulseReportText::tr("患者"), patient.join(QStringLiteral(" · "))},
        {PulseReportText::tr("检查与取脉"), visit.join(QStringLiteral(" · "))},
    };
    for (int i = 0; i < 2; ++i) {
        const double x = at.x() + i * dColumn;
        canvas.Text(QRectF(x, at.y(), dKey, dLine), cells[i][0], BODY_POINTS,
                    Qt::AlignLeft | Qt::AlignVCenter, false, NOTE_COLOR);
        canvas.Text(QRectF(x + dKey, at.y(), dColumn - dKey, dLine), cells[i][1], BODY_POINTS);
    }
}

// The parameter table of a guided take: every accepted beat, then each level's own.
void PaintLevelTable(PageCanvas& canvas, const ReportFigures& figures, const QRectF& body) {
    constexpr double ROW_MM = 5.6;
    const int nColumns = 3 + static_cast<int>(figures.levels.size());
    const double LEFT_MM[] = {14, 12};  // parameter, unit
    const double dValue = (body.width() - LEFT_MM[0] - LEFT_MM[1]) / (nColumns - 2);
    const auto row = [&](double y, const QStringList& cells, bool bBold) {
        double x = body.left();
        for (int c = 0; c < cells.size(); ++c) {
            const double dWidth = c < 2 ? LEFT_MM[c] : dValue;
            canvas.Text(QRectF(x + 0.6, y, dWidth - 1.2, ROW_MM), cells[c], TABLE_POINTS,
                        (c < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, bBold);
            x += dWidth;
        }
    };
    QStringList titles{PulseReportText::tr("参数"), PulseReportText::tr("单位"),
                       PulseReportText::tr("全部（%1 次）").arg(figures.nAccepted)};
    for (const LevelParams& level : figures.levels)
        titles << PulseReportText::tr("%1（%2 次）")
                      .arg(ReportDepthText(QString::fromStdString(level.strLevel)))
                      .arg(level.nAccepted);
    double y = body.top();
    row(y, titles, true);
    y += ROW_MM;
    canvas.Line({body.left(), y}, {body.right(), y}, RULE_COLOR, 0.2);
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const auto param = static_cast<PulseParam>(i);
        const PulseParamInfo& info = ParamInfo(param);
        QStringList cells{QString::fromLatin1(info.pszLabel), ParamUnitText(param),
                          MeanSd(figures.params[i], param, figures)};
        for (const LevelParams& level : figures.levels)
            cells << FormatValue(level.stats[i].dMean, info.nDecimals);
        row(y, cells, false);
        y += ROW_MM;
    }
    canvas.Line({body.left(), y}, {body.right(), y}, RULE_COLOR, 0.2);
    canvas.Text(QRectF(body.left(), y + 0.5, body.width(), 4),
                PulseReportText::tr("各层为该层有效脉搏的均值；高度从脉搏起点（足）与下一起点的连线量起。"),
                6.5, Qt::AlignLeft | Qt::AlignVCenter, false, NOTE_COLOR);
}

}  // namespace

QString FormatStart(const QString& strIso) {
    const QDateTime start = QDateTime::fromString(strIso, Qt::ISODate);
    // Text that doesn't parse as a date is printed as it stands rather than dropped, so the reader
    // still sees what was recorded.
    if (!start.isValid())
        return strIso.isEmpty() ? QStringLiteral("--") : strIso;
    // The sign is taken apart from the digits, so that an offset of less than an hour keeps it:
    // -1800 s gives UTC-00:30. For -12600 s the hours are 3 and the minutes 210 % 60 = 30, giving
    // UTC-03:30.
    const int nOffset = start.offsetFromUtc();
    const QString strOffset = QStringLiteral("UTC%1%2:%3")
                                  .arg(nOffset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                  .arg(std::abs(nOffset) / 3600, 2, 10, QLatin1Char('0'))
                                  .arg(std::abs(nOffset) / 60 % 60, 2, 10, QLatin1Char('0'));
    // The time keeps the offset it was written with and isn't converted to the zone of the machine
    // making the report.
    return QStringLiteral("%1 (%2)").arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                         strOffset);
}

void PaintHeader(PageCanvas& canvas, const ReportInput& input) {
    const QRectF& h = ReportLayout::HEADER;
    canvas.Text(QRectF(h.left(), h.top(), h.width(), 8), PulseReportText::tr("Korvell 脉图报告"),
                16, Qt::AlignLeft | Qt::AlignVCenter, true);
    canvas.Text(QRectF(h.left(), h.top(), h.width(), 8), input.strProgram, BODY_POINTS,
                Qt::AlignRight | Qt::AlignVCenter, false, NOTE_COLOR);
    const QString strRate =
        input.dSampleRate > 0
            ? PulseReportText::tr("%1 Hz（%2）")
                  .arg(QString::number(input.dSampleRate, 'f', 1),
                       input.bRateFixed ? PulseReportText::tr("由 --sample-rate 指定")
                                        : PulseReportText::tr("由数据到达时间测得"))
            : QStringLiteral("--");
    const QString cells[][2] = {
        {PulseReportText::tr("观察时间"), FormatStart(input.strStart)},
        {PulseReportText::tr("时长"), FormatClock(input.dDuration)},
        {PulseReportText::tr("端口与设备"),
         input.strPort.isEmpty() ? QStringLiteral("--") : input.strPort},
        {PulseReportText::tr("采样率"), strRate},
    };
    constexpr double LINE_MM = 5, KEY_MM = 25, COLUMN_MM = 93;
    if (input.identity)
        PaintIdentity(canvas, *input.identity, input.strStart,
                      QPointF(h.left(), h.top() + 10 + 2 * LINE_MM), LINE_MM, KEY_MM, COLUMN_MM);
    for (int i = 0; i < 4; ++i) {
        const double x = h.left() + (i % 2) * COLUMN_MM, y = h.top() + 10 + (i / 2) * LINE_MM;
        canvas.Text(QRectF(x, y, KEY_MM, LINE_MM), cells[i][0], BODY_POINTS,
                    Qt::AlignLeft | Qt::AlignVCenter, false, NOTE_COLOR);
        canvas.Text(QRectF(x + KEY_MM, y, COLUMN_MM - KEY_MM, LINE_MM), cells[i][1], BODY_POINTS);
    }
    canvas.Line({h.left(), h.bottom()}, {h.right(), h.bottom()}, RULE_COLOR, 0.3);
}

// The total nPages is printed on the page itself, so the caller must know how many pages there
// will be before painting the first footer.
void PaintFooter(PageCanvas& canvas, const ReportInput& input, int nPage, int nPages) {
    const QRectF& f = ReportLayout::FOOTER;
    canvas.Line({f.left(), f.top()}, {f.right(), f.top()}, RULE_COLOR, 0.2);
    // Only the file name is printed, without its folders. An empty source gets a text of its own
    // saying that the observation wasn't recorded to a file.
    const QString strSource = input.strSource.isEmpty() ? PulseReportText::tr("未记录到文件的观察")
                                                        : QFileInfo(input.strSource).fileName();
    canvas.Text(f.adjusted(0, 0.5, 0, 0), PulseReportText::tr("来源：%1").arg(strSource), 7,
                Qt::AlignLeft | Qt::AlignVCenter, false, NOTE_COLOR);
    canvas.Text(f.adjusted(0, 0.5, 0, 0),
                PulseReportText::tr("第 %1 页，共 %2 页").arg(nPage).arg(nPages), 7,
                Qt::AlignRight | Qt::AlignVCenter, false, NOTE_COLOR);
}

void PaintParamTable(PageCanvas& canvas, const ReportFigures& figures, const QRectF& areaMm) {
    const QRectF body =
        canvas.Section(areaMm, PulseReportText::tr("脉图参数（有效脉搏的均值 ± 标准差）"));
    if (!figures.HasPulse()) {
        canvas.Text(body, NoPulseText(), BODY_POINTS, Qt::AlignCenter, false, NOTE_COLOR);
        return;
    }
    if (!figures.HasAverages()) {
        canvas.Text(body,
                    PulseReportText::tr("有效脉搏不足 %1 次（%2 次），不给出平均脉搏波和参数。")
                        .arg(REPORT_LEAST_BEATS)
                        .arg(figures.nAccepted),
                    BODY_POINTS, Qt::AlignCenter | Qt::TextWordWrap, false, NOTE_COLOR);
        return;
    }
    if (!figures.levels.empty()) {
        PaintLevelTable(canvas, figures, body);
        return;
    }
    // Columns: parameter, what it is, mean ± SD, unit, beats; widths in millimetres.
    constexpr double WIDTHS[] = {15, 42, 27, 14, 12};
    constexpr double ROW_MM = 5.6;
    const QString titles[] = {PulseReportText::tr("参数"), PulseReportText::tr("含义"),
                              PulseReportText::tr("均值 ± 标准差"), PulseReportText::tr("单位"),
                              PulseReportText::tr("脉搏数")};
    const auto row = [&](double y, const QString(&cells)[5], bool bBold) {
        double x = body.left();
        for (int c = 0; c < 5; ++c) {
            const int nAlign = (c == 2 || c == 4) ? Qt::AlignRight : Qt::AlignLeft;
            canvas.Text(QRectF(x + 0.8, y, WIDTHS[c] - 1.6, ROW_MM), cells[c], TABLE_POINTS,
                        nAlign | Qt::AlignVCenter, bBold);
            x += WIDTHS[c];
        }
    };
    double y = body.top();
    row(y, titles, true);
    y += ROW_MM;
    canvas.Line({body.left(), y}, {body.right(), y}, RULE_COLOR, 0.2);
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const auto param = static_cast<PulseParam>(i);
        const PulseParamInfo& info = ParamInfo(param);
        const QString cells[5] = {QString::fromLatin1(info.pszLabel), ParamName(param),
                                  MeanSd(figures.params[i], param, figures), ParamUnitText(param),
                                  QString::number(figures.params[i].nCount)};
        row(y, cells, false);
        y += ROW_MM;
    }
    canvas.Line({body.left(), y}, {body.right(), y}, RULE_COLOR, 0.2);
    QString strNote =
        PulseReportText::tr("高度从起点与下一起点的连线量起；w 取在主波高度的 2/3 处。");
    if (figures.nNoNotch > 0)
        strNote +=
            QLatin1Char(' ') + PulseReportText::tr("%1 次有效脉搏%2，不计入 h4、h5、t4、t5。")
                                   .arg(figures.nNoNotch)
                                   .arg(NoNotchText());
    canvas.Text(QRectF(body.left(), y + 0.5, body.width(), 8), strNote, 6.5,
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, false, NOTE_COLOR);
}

void PaintQuality(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                  const QRectF& areaMm) {
    const QRectF body = canvas.Section(areaMm, PulseReportText::tr("信号质量"));
    QStringList lines;
    lines << PulseReportText::tr("脉搏 %1 次：有效 %2 次，标记 %3 次")
                 .arg(figures.nBeats)
                 .arg(figures.nAccepted)
                 .arg(figures.nBeats - figures.nAccepted);
    for (std::size_t i = 0; i < ALL_FLAGS.size(); ++i)
        lines << QStringLiteral("    ") + PulseReportText::tr("%1：%2")
                                              .arg(FlagWord(ALL_FLAGS[i]))
                                              .arg(figures.flagged[i]);
    if (input.nReviewChanged)
        lines << PulseReportText::tr("已按复核结果：%1 搏经修改").arg(*input.nReviewChanged);
    if (input.dGapSeconds > 0)
        lines << PulseReportText::tr("数据中断共 %1 s")
                     .arg(QString::number(input.dGapSeconds, 'f', 1));
    double y = body.top();
    for (const QString& line : lines) {
        canvas.Text(QRectF(body.left(), y, body.width(), 4.4), line, BODY_POINTS);
        y += 4.6;
    }
    canvas.Text(QRectF(body.left(), y + 1, body.width(), 10),
                PulseReportText::tr("一次脉搏可有多个标记原因；标记的脉搏不计入均值。"), 6.5,
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, false, NOTE_COLOR);
}
