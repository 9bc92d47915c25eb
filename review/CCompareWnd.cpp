#include "CCompareWnd.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CLinePlot.h"
#include "MessageBox.h"
#include "ReviewColors.h"
#include "ReviewStrings.h"

namespace {

std::optional<double> Mean(const ParamStat& stat) {
    return stat.dMean;
}

}  // namespace

CCompareWnd::CCompareWnd(QWidget* pParent) : QWidget(pParent) {
    m_pBeats = new CLinePlot(ReviewStrings::AverageBeats(), this);
    m_pCurves = new CLinePlot(ReviewStrings::PressureCurves(), this);
    m_pScale = new QCheckBox(ReviewStrings::ScaledToH1(), this);
    m_pTable = new QTableWidget(this);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->verticalHeader()->hide();
    auto* pPlots = new QVBoxLayout;
    pPlots->addWidget(m_pBeats, 1);
    pPlots->addWidget(m_pScale);
    pPlots->addWidget(m_pCurves, 1);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->addLayout(pPlots, 1);
    pLayout->addWidget(m_pTable, 1);
    resize(1100, 680);
    connect(m_pScale, &QCheckBox::toggled, this, &CCompareWnd::ShowBeats);
}

bool CCompareWnd::OpenSide(const QString& strCsv, Side& side) {
    side.take = std::make_shared<ReviewTake>();
    std::string strError;
    if (!OpenTake(QFile::encodeName(strCsv).toStdString(), *side.take, strError)) {
        AfxMessageBox(this,
                      ReviewStrings::CannotOpen(QFileInfo(strCsv).fileName(),
                                                QString::fromStdString(strError)),
                      MsgIcon::Stop);
        return false;
    }
    side.session = std::make_unique<ReviewSession>(side.take);
    if (!side.session->LoadSaved(strError))
        AfxMessageBox(this, ReviewStrings::Warning(QString::fromStdString(strError)));
    side.figures = side.session->Figures();
    side.average = AverageOfCounted(*side.session);
    return true;
}

bool CCompareWnd::Open(const QString& strA, const QString& strB) {
    if (!OpenSide(strA, m_a) || !OpenSide(strB, m_b))
        return false;
    const QString a = QFileInfo(strA).fileName(), b = QFileInfo(strB).fileName();
    setWindowTitle(ReviewStrings::CompareTitle(a, b));
    std::vector<CLinePlot::Series> curves;
    for (const Side* s : {&m_a, &m_b}) {
        CLinePlot::Series series{{}, s == &m_a ? REVIEW_TRACE : REVIEW_SECOND,
                                 s == &m_a ? QStringLiteral("A") : QStringLiteral("B")};
        for (const PressurePoint& p : s->figures.pressure.points)
            series.points.emplace_back(p.dPressure, p.dH1);
        curves.push_back(series);
    }
    m_pCurves->SetSeries(curves);
    ShowBeats();
    FillTable();
    return true;
}

void CCompareWnd::ShowBeats() {
    std::vector<CLinePlot::Series> series;
    for (const Side* s : {&m_a, &m_b}) {
        CLinePlot::Series one{{}, s == &m_a ? REVIEW_TRACE : REVIEW_SECOND,
                              s == &m_a ? QStringLiteral("A") : QStringLiteral("B")};
        if (s->average && s->average->dSampleRate > 0) {
            const std::optional<double>& h1 = s->average->params[PARAM_H1];
            const double dScale = m_pScale->isChecked() && h1 && *h1 > 0 ? 1.0 / *h1 : 1.0;
            // Both from their foot: x is seconds after it.
            for (std::size_t k = 0; k < s->average->values.size(); ++k)
                one.points.emplace_back(static_cast<double>(k) / s->average->dSampleRate,
                                        s->average->values[k] * dScale);
        }
        series.push_back(one);
    }
    m_pBeats->SetSeries(series);
}

void CCompareWnd::FillTable() {
    struct Row {
        QString strName;
        std::optional<double> a, b;
        int nDecimals;
    };
    std::vector<Row> rows;
    const RhythmSummary& ra = m_a.figures.rhythm;
    const RhythmSummary& rb = m_b.figures.rhythm;
    auto ms = [](const std::optional<double>& s) {
        return s ? std::optional<double>(*s * 1000.0) : std::nullopt;
    };
    rows.push_back({ReviewStrings::RateRow(), ra.dMeanRate, rb.dMeanRate, 1});
    rows.push_back({QStringLiteral("SDNN ms"), ms(ra.dSdnn), ms(rb.dSdnn), 0});
    rows.push_back({QStringLiteral("RMSSD ms"), ms(ra.dRmssd), ms(rb.dRmssd), 0});
    rows.push_back({ReviewStrings::PrematureRow(), double(ra.nPremature), double(rb.nPremature), 0});
    rows.push_back({ReviewStrings::BestPressureRow(), m_a.figures.pressure.dBestPressure,
                    m_b.figures.pressure.dBestPressure, 0});
    for (int i = 0; i < PARAM_COUNT; ++i) {
        const auto p = static_cast<PulseParam>(i);
        rows.push_back({QString::fromLatin1(ParamInfo(p).pszLabel),
                        Mean(m_a.figures.params[static_cast<std::size_t>(i)]),
                        Mean(m_b.figures.params[static_cast<std::size_t>(i)]),
                        ParamInfo(p).nDecimals});
    }
    m_pTable->clear();
    m_pTable->setColumnCount(4);
    m_pTable->setRowCount(static_cast<int>(rows.size()));
    m_pTable->setHorizontalHeaderLabels(
        {ReviewStrings::Parameter(), QStringLiteral("A"), QStringLiteral("B"),
         ReviewStrings::Difference()});
    auto text = [](const std::optional<double>& v, int nDecimals) {
        return v ? QString::number(*v, 'f', nDecimals) : QStringLiteral("--");
    };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const Row& row = rows[static_cast<std::size_t>(r)];
        const std::optional<double> diff =
            row.a && row.b ? std::optional<double>(*row.b - *row.a) : std::nullopt;
        const QString cells[] = {row.strName, text(row.a, row.nDecimals), text(row.b, row.nDecimals),
                                 text(diff, row.nDecimals)};
        for (int c = 0; c < 4; ++c) m_pTable->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}
