#include "CParamTable.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "AnalysisColors.h"

namespace {

constexpr int PADDING = 4;
// The first column holds short names; the numbers get the room.
constexpr int FIRST_COLUMN_SHARE = 22;  // per cent

}  // namespace

CParamTable::CParamTable(QStringList headers, int nRows, QWidget* pParent)
    : QWidget(pParent),
      m_headers(std::move(headers)),
      m_nRows(nRows),
      m_cells(static_cast<std::size_t>(nRows * m_headers.size())) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    MeasureFirstColumn();
}

void CParamTable::MeasureFirstColumn() {
    const QFontMetrics fm = fontMetrics();
    int nWidest = fm.horizontalAdvance(m_headers.value(0));
    for (int i = 0; i < m_nRows; ++i) nWidest = std::max(nWidest, fm.horizontalAdvance(Text(i, 0)));
    m_nFirstLeast = nWidest + 2 * PADDING;
}

void CParamTable::SetText(int nRow, int nColumn, const QString& strText) {
    if (nRow < 0 || nRow >= m_nRows || nColumn < 0 || nColumn >= m_headers.size())
        return;
    QString& cell = m_cells[static_cast<std::size_t>(nRow * m_headers.size() + nColumn)];
    if (cell == strText)
        return;
    cell = strText;
    if (nColumn == 0) {
        MeasureFirstColumn();
        update();
        return;
    }
    update(CellRect(nRow, nColumn));
}

QString CParamTable::Text(int nRow, int nColumn) const {
    if (nRow < 0 || nRow >= m_nRows || nColumn < 0 || nColumn >= m_headers.size())
        return QString();
    return m_cells[static_cast<std::size_t>(nRow * m_headers.size() + nColumn)];
}

int CParamTable::FindRow(const QString& strText) const {
    // If two rows share a name, the upper one is found.
    for (int i = 0; i < m_nRows; ++i)
        if (Text(i, 0) == strText)
            return i;
    return -1;
}

QSize CParamTable::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.horizontalAdvance(QStringLiteral("0000.000 ± 000.000")) * 2 +
                     fm.horizontalAdvance(QStringLiteral("h5/h1 (s)")),
                 (m_nRows + 1) * RowHeight() + 1);
}

QSize CParamTable::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.horizontalAdvance(QStringLiteral("0000.0 ± 000.0")) * 2 +
                     fm.horizontalAdvance(QStringLiteral("h5/h1")),
                 sizeHint().height());
}

int CParamTable::RowHeight() const {
    return fontMetrics().height() + PADDING;
}

QRect CParamTable::CellRect(int nRow, int nColumn) const {
    const int nColumns = static_cast<int>(m_headers.size());
    const int nFirst =
        std::min(std::max(width() * FIRST_COLUMN_SHARE / 100, m_nFirstLeast), width() / 2);
    const int nOther = nColumns > 1 ? (width() - nFirst) / (nColumns - 1) : 0;
    const int x = nColumn == 0 ? 0 : nFirst + (nColumn - 1) * nOther;
    const int w = nColumn == 0 ? nFirst : nColumn + 1 == nColumns ? width() - x : nOther;
    return QRect(x, (nRow + 1) * RowHeight(), w, RowHeight());
}

void CParamTable::paintEvent(QPaintEvent* pEvent) {
    QPainter dc(this);
    dc.fillRect(pEvent->rect(), PLOT_BACKGROUND);
    const int nColumns = static_cast<int>(m_headers.size());
    // Row -1 is the header, which CellRect puts at the top because it adds 1 to the row.
    for (int nRow = -1; nRow < m_nRows; ++nRow) {
        for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
            const QRect rc = CellRect(nRow, nColumn);
            if (!pEvent->rect().intersects(rc))
                continue;
            dc.setPen(PLOT_GRID);
            dc.drawLine(rc.bottomLeft(), rc.bottomRight());
            if (nColumn > 0)
                dc.drawLine(rc.topLeft(), rc.bottomLeft());
            dc.setPen(PLOT_TEXT);
            const int nAlign = nRow < 0       ? Qt::AlignCenter
                               : nColumn == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                              : Qt::AlignRight | Qt::AlignVCenter;
            dc.drawText(rc.adjusted(PADDING, 0, -PADDING, 0), nAlign,
                        nRow < 0 ? m_headers[nColumn] : Text(nRow, nColumn));
        }
    }
}
