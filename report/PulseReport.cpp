#include "PulseReport.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "ReportCharts.h"
#include "ReportFigures.h"
#include "ReportLayout.h"
#include "ReportStrip.h"
#include "ReportTables.h"
#include "ReportText.h"
#include "WholeFileWriter.h"

namespace {

constexpr double MM_PER_INCH = 25.4;

// Where a strip starts, on the observation's clock.
QString StripStart(const ReportInput& input, const StripSpan& span) {
    // nFirst indexes arrivals, so an empty list has to be caught first. Subtracting the first
    // arrival makes the clock start at zero: a strip starting at 42.5 with a first arrival of 2.5
    // reads as 40 seconds.
    if (input.arrivals.empty())
        return FormatClock(0);
    return FormatClock(input.arrivals[static_cast<std::size_t>(span.nFirst)] -
                       input.arrivals.front());
}

int FlaggedIn(const ReportInput& input, const StripSpan& span) {
    int n = 0;
    for (const PulseBeat& b : input.beats) n += !b.IsAccepted() && span.Holds(b.dOnsetSample);
    return n;
}

void PaintFirstPage(PageCanvas& canvas, const ReportInput& input, const ReportFigures& figures,
                    const StripSpan& strip) {
    PaintStrip(canvas, input, strip, ReportLayout::STRIP,
               strip.nCount > 0
                   ? PulseReportText::tr("脉搏波形：%1 起的 %2 秒（标记脉搏最少的一段）")
                         .arg(StripStart(input, strip))
                         .arg(STRIP_SECONDS)
                   : PulseReportText::tr("脉搏波形"));
    PaintAverageBeat(canvas, input, figures, ReportLayout::AVERAGE);
    PaintRhythm(canvas, input, figures, ReportLayout::RHYTHM);
    PaintParamTable(canvas, figures, ReportLayout::TABLE);
    PaintPressure(canvas, figures, ReportLayout::PRESSURE);
    PaintQuality(canvas, input, figures, ReportLayout::QUALITY);
}

// Rounds up, so a partly filled page counts. If a page held 4 strips, 5 further ones would give 1
// + (5 + 3) / 4 = 3 pages, and none would give 1 + 3 / 4 = 1.
int PageCount(std::size_t nFurtherStrips) {
    return 1 + static_cast<int>((nFurtherStrips + ReportLayout::STRIPS_PER_PAGE - 1) /
                                ReportLayout::STRIPS_PER_PAGE);
}

bool Fail(QString* pError, const QString& strWhy) {
    if (pError)
        *pError = strWhy;
    return false;
}

}  // namespace

int ReportPageCount(const ReportInput& input) {
    // Has to choose the strips just as WritePulseReport does, or the two page counts would differ.
    return PageCount(FlaggedStrips(input, ChooseStrip(input)).size());
}

QString SuggestedReportName(const ReportInput& input) {
    // Only the last suffix is dropped: "a.b.csv" becomes "a.b.pdf".
    if (!input.strSource.isEmpty())
        return QFileInfo(input.strSource).completeBaseName() + QStringLiteral(".pdf");
    const QDateTime start = QDateTime::fromString(input.strStart, Qt::ISODate);
    if (!start.isValid())
        return QStringLiteral("korvell-report.pdf");
    return QStringLiteral("korvell-%1.pdf").arg(start.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

bool WritePulseReport(const ReportInput& input, const QString& pdfPath, QString* pError) {
    const ReportFigures figures = ComputeFigures(input);
    const StripSpan strip = ChooseStrip(input);
    const std::vector<StripSpan> further = FlaggedStrips(input, strip);
    const int nPages = PageCount(further.size());

    // The name is looked at before anything is painted: a device, a FIFO or the recording
    // itself there is refused. The PDF goes to the disk whole, only once it is complete.
    WholeFileWriter file;
    std::vector<std::string> inputs;
    if (!input.strSource.isEmpty())
        inputs.push_back(QFile::encodeName(input.strSource).toStdString());
    if (!file.Open(QFile::encodeName(pdfPath).toStdString(), inputs))
        return Fail(pError, QString::fromLocal8Bit(file.Reason().c_str()));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(REPORT_RESOLUTION);
    writer.setCreator(input.strProgram);
    writer.setTitle(PulseReportText::tr("Korvell 脉图报告") +
                    (input.strSource.isEmpty()
                         ? QString()
                         : QStringLiteral(" – ") + QFileInfo(input.strSource).fileName()));
    QPainter painter;
    if (!painter.begin(&writer))
        return Fail(pError, PulseReportText::tr("无法生成 PDF"));
    PageCanvas canvas(painter, REPORT_RESOLUTION / MM_PER_INCH);
    for (int nPage = 1; nPage <= nPages; ++nPage) {
        if (nPage > 1)
            writer.newPage();
        PaintHeader(canvas, input);
        if (nPage == 1) {
            PaintFirstPage(canvas, input, figures, strip);
        } else {
            const std::size_t nFirst =
                static_cast<std::size_t>(nPage - 2) * ReportLayout::STRIPS_PER_PAGE;
            for (std::size_t i = nFirst;
                 i < further.size() && i < nFirst + ReportLayout::STRIPS_PER_PAGE; ++i)
                PaintStrip(canvas, input, further[i],
                           ReportLayout::FurtherStrip(static_cast<int>(i - nFirst)),
                           PulseReportText::tr("含标记脉搏的一段：%1 起的 %2 秒，标记 %3 次")
                               .arg(StripStart(input, further[i]))
                               .arg(STRIP_SECONDS)
                               .arg(FlaggedIn(input, further[i])));
        }
        PaintFooter(canvas, input, nPage, nPages);
    }
    painter.end();
    if (!file.Write(pdf.data().constData(), static_cast<std::size_t>(pdf.data().size())) ||
        !file.Commit())
        return Fail(pError, QString::fromLocal8Bit(file.Reason().c_str()));
    return true;
}
