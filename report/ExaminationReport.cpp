#include "ExaminationReport.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "PulseReport.h"
#include "ReportPlot.h"
#include "ReportText.h"
#include "WholeFileWriter.h"

namespace {

constexpr double MM_PER_INCH = 25.4;
constexpr double BODY_POINTS = 8;
constexpr double TABLE_POINTS = 7;
constexpr QColor RULE_COLOR{150, 150, 150};
constexpr QColor NOTE_COLOR{90, 90, 90};
constexpr QColor CURVE_COLOR{20, 60, 150};
// Fewer accepted beats than this give a take no figures, as in a take's own report.
constexpr long LEAST_BEATS = 3;

constexpr QRectF HEADER{12, 10, 186, 22};
constexpr QRectF TABLE{12, 35, 186, 150};
constexpr QRectF BEATS{12, 188, 186, 66};
constexpr QRectF NOTES{12, 257, 186, 25};
constexpr QRectF FOOTER{12, 284, 186, 5};

const char* const HANDS[] = {"left", "right"};
const char* const POSITIONS[] = {"cun", "guan", "chi"};

void PaintHeader(PageCanvas& canvas, const ExaminationReportInput& input) {
    const ReportIdentity& id = input.identity;
    canvas.Text(QRectF(HEADER.left(), HEADER.top(), HEADER.width(), 8),
                PulseReportText::tr("Korvell 检查报告"), 16, Qt::AlignLeft | Qt::AlignVCenter,
                true);
    canvas.Text(QRectF(HEADER.left(), HEADER.top(), HEADER.width(), 8), input.strProgram,
                BODY_POINTS, Qt::AlignRight | Qt::AlignVCenter, false, NOTE_COLOR);
    const QDateTime examined = QDateTime::fromString(id.strExamined, Qt::ISODate);
    const std::optional<int> nAge = AgeOn(id.birth, examined.date());
    const auto orDash = [](const QString& s) { return s.isEmpty() ? QStringLiteral("--") : s; };
    const QString cells[][2] = {
        {PulseReportText::tr("患者"),
         QStringList{orDash(id.strPatientCode), orDash(id.strPatientName), SexText(id.strSex),
                     nAge ? PulseReportText::tr("%1 岁").arg(*nAge) : QStringLiteral("--")}
             .join(QStringLiteral(" · "))},
        {PulseReportText::tr("检查时间"),
         examined.isValid() ? examined.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                            : orDash(id.strExamined)},
        {PulseReportText::tr("检查者"), orDash(id.strOperator)},
        {PulseReportText::tr("采集次数"), QString::number(input.takes.size())},
    };
    constexpr double LINE_MM = 5, KEY_MM = 20, COLUMN_MM = 93;
    for (int i = 0; i < 4; ++i) {
        const double x = HEADER.left() + (i % 2) * COLUMN_MM;
        const double y = HEADER.top() + 10 + (i / 2) * LINE_MM;
        canvas.Text(QRectF(x, y, KEY_MM, LINE_MM), cells[i][0], BODY_POINTS,
                    Qt::AlignLeft | Qt::AlignVCenter, false, NOTE_COLOR);
        canvas.Text(QRectF(x + KEY_MM, y, COLUMN_MM - KEY_MM, LINE_MM), cells[i][1], BODY_POINTS);
    }
    canvas.Line({HEADER.left(), HEADER.bottom()}, {HEADER.right(), HEADER.bottom()}, RULE_COLOR,
                0.3);
}

QString Place(const ExaminationTakeFigures& take) {
    return ReportHandText(take.strHand) + QLatin1Char(' ') + ReportPositionText(take.strPosition);
}

void PaintTable(PageCanvas& canvas, const ExaminationReportInput& input) {
    const QRectF body = canvas.Section(
        TABLE, PulseReportText::tr("各部位与深度的脉图参数（有效脉搏的均值）"));
    const PulseParam PARAMS[] = {PARAM_H1, PARAM_H3_H1, PARAM_H4_H1, PARAM_H5_H1, PARAM_W_T,
                                 PARAM_T1};
    QStringList titles{PulseReportText::tr("部位"), PulseReportText::tr("深度"),
                       PulseReportText::tr("有效脉搏"), PulseReportText::tr("脉率 /min")};
    for (const PulseParam param : PARAMS) titles << QString::fromLatin1(ParamInfo(param).pszLabel);
    titles << PulseReportText::tr("最佳压力");
    const double WIDTHS[] = {20, 24, 15, 16, 17, 15, 15, 15, 15, 17, 17};
    constexpr double ROW_MM = 4.8;
    const auto row = [&](double y, const QStringList& cells, bool bBold) {
        double x = body.left();
        for (int c = 0; c < cells.size(); ++c) {
            canvas.Text(QRectF(x + 0.5, y, WIDTHS[c] - 1, ROW_MM), cells[c], TABLE_POINTS,
                        (c < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, bBold);
            x += WIDTHS[c];
        }
    };
    double y = body.top();
    row(y, titles, true);
    y += ROW_MM;
    canvas.Line({body.left(), y}, {body.right(), y}, RULE_COLOR, 0.2);
    const int nRowsMost = static_cast<int>((body.bottom() - y) / ROW_MM);
    int nRows = 0;
    const auto values = [&](const ParamStats& stats, bool bEnough) {
        QStringList cells;
        for (const PulseParam param : PARAMS)
            cells << (bEnough ? FormatValue(stats[param].dMean, ParamInfo(param).nDecimals)
                              : QStringLiteral("--"));
        return cells;
    };
    for (const ExaminationTakeFigures& take : input.takes) {
        const bool bEnough = take.nAccepted >= LEAST_BEATS;
        if (nRows++ >= nRowsMost)
            break;
        row(y,
            QStringList{Place(take), ReportDepthText(take.strDepth),
                        QString::number(take.nAccepted), FormatValue(take.dRate, 1)} +
                values(take.params, bEnough) << FormatValue(take.dBestPressure, 0),
            false);
        y += ROW_MM;
        for (const LevelParams& level : take.levels) {
            if (nRows++ >= nRowsMost)
                break;
            row(y,
                QStringList{QString(), QStringLiteral("  ") +
                                           ReportDepthText(QString::fromStdString(level.strLevel)),
                            QString::number(level.nAccepted), QString()} +
                    values(level.stats, level.nAccepted >= LEAST_BEATS) << QString(),
                false);
            y += ROW_MM;
        }
    }
    if (input.takes.empty())
        canvas.Text(QRectF(body.left(), y, body.width(), 10),
                    PulseReportText::tr("本次检查尚无采集。"), BODY_POINTS, Qt::AlignCenter,
                    false, NOTE_COLOR);
    canvas.Line({body.left(), y}, {body.right(), y}, RULE_COLOR, 0.2);
}

// The take whose averaged beat stands for a position: the one with the most accepted beats.
const ExaminationTakeFigures* TakeAt(const ExaminationReportInput& input, const char* pszHand,
                                     const char* pszPosition) {
    const ExaminationTakeFigures* pBest = nullptr;
    for (const ExaminationTakeFigures& take : input.takes)
        if (take.strHand == QLatin1String(pszHand) &&
            take.strPosition == QLatin1String(pszPosition) && take.average &&
            take.average->values.size() >= 2 && take.average->dSampleRate > 0 &&
            take.nAccepted >= LEAST_BEATS && (!pBest || take.nAccepted > pBest->nAccepted))
            pBest = &take;
    return pBest;
}

void PaintBeat(PageCanvas& canvas, const QRectF& area, const QString& strTitle,
               const ExaminationTakeFigures* pTake) {
    canvas.Text(QRectF(area.left(), area.top(), area.width(), 4), strTitle, BODY_POINTS,
                Qt::AlignCenter, true);
    const QRectF frame = area.adjusted(1, 5, -1, -1);
    if (!pTake) {
        canvas.Text(frame, QStringLiteral("--"), BODY_POINTS, Qt::AlignCenter, false, NOTE_COLOR);
        return;
    }
    const AverageBeat& avg = *pTake->average;
    const auto [lo, hi] = std::minmax_element(avg.values.begin(), avg.values.end());
    PlotMap map;
    map.frameMm = frame;
    map.dX0 = 0;
    map.dX1 = double(avg.values.size() - 1) / avg.dSampleRate;
    map.dY0 = std::min(*lo, 0.0);
    map.dY1 = std::max(*hi, map.dY0 + 1) * 1.1;
    DrawFrame(canvas, map);
    std::vector<QPointF> curve;
    for (std::size_t i = 0; i < avg.values.size(); ++i)
        curve.emplace_back(double(i) / avg.dSampleRate, avg.values[i]);
    DrawCurve(canvas, map, curve, CURVE_COLOR, 0.3);
    canvas.Text(QRectF(frame.left() + 1, frame.top() + 0.5, frame.width() - 2, 3.5),
                ReportDepthText(pTake->strDepth), 6.5, Qt::AlignRight | Qt::AlignTop, false,
                NOTE_COLOR);
}

void PaintBeats(PageCanvas& canvas, const ExaminationReportInput& input) {
    const QRectF body = canvas.Section(BEATS, PulseReportText::tr("六部平均脉搏波"));
    const double dWidth = body.width() / 3, dHeight = body.height() / 2;
    for (int h = 0; h < 2; ++h)
        for (int p = 0; p < 3; ++p) {
            const QRectF cell(body.left() + p * dWidth, body.top() + h * dHeight, dWidth - 2,
                              dHeight - 1);
            PaintBeat(canvas, cell,
                      ReportHandText(QLatin1String(HANDS[h])) + QLatin1Char(' ') +
                          ReportPositionText(QLatin1String(POSITIONS[p])),
                      TakeAt(input, HANDS[h], POSITIONS[p]));
        }
}

void PaintNotes(PageCanvas& canvas, const ExaminationReportInput& input) {
    const QRectF body = canvas.Section(NOTES, PulseReportText::tr("备注"));
    QStringList lines;
    if (!input.strConditions.isEmpty())
        lines << PulseReportText::tr("检查条件：%1").arg(input.strConditions);
    if (!input.strPatientNotes.isEmpty())
        lines << PulseReportText::tr("患者备注：%1").arg(input.strPatientNotes);
    if (lines.isEmpty())
        lines << QStringLiteral("--");
    canvas.Text(body, lines.join(QLatin1Char('\n')), BODY_POINTS,
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
}

}  // namespace

bool WriteExaminationReport(const ExaminationReportInput& input, const QString& strPdf,
                            QString* pError) {
    const auto fail = [pError](const QString& strWhy) {
        if (pError)
            *pError = strWhy;
        return false;
    };
    // As the pulse report: the name looked at first, the PDF written whole once complete.
    WholeFileWriter file;
    if (!file.Open(QFile::encodeName(strPdf).toStdString()))
        return fail(QString::fromLocal8Bit(file.Reason().c_str()));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(REPORT_RESOLUTION);
    writer.setCreator(input.strProgram);
    writer.setTitle(PulseReportText::tr("Korvell 检查报告"));
    QPainter painter;
    if (!painter.begin(&writer))
        return fail(PulseReportText::tr("无法生成 PDF"));
    PageCanvas canvas(painter, REPORT_RESOLUTION / MM_PER_INCH);
    PaintHeader(canvas, input);
    PaintTable(canvas, input);
    PaintBeats(canvas, input);
    PaintNotes(canvas, input);
    canvas.Line({FOOTER.left(), FOOTER.top()}, {FOOTER.right(), FOOTER.top()}, RULE_COLOR, 0.2);
    canvas.Text(FOOTER.adjusted(0, 0.5, 0, 0), PulseReportText::tr("第 %1 页，共 %2 页").arg(1).arg(1),
                7, Qt::AlignRight | Qt::AlignVCenter, false, NOTE_COLOR);
    painter.end();
    if (!file.Write(pdf.data().constData(), static_cast<std::size_t>(pdf.data().size())) ||
        !file.Commit())
        return fail(QString::fromLocal8Bit(file.Reason().c_str()));
    return true;
}
