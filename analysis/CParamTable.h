// The parameter table of the analysis window: one row a parameter, its name, the last beat's
// value and the last minute's mean ± SD, painted as plain text in a grid.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class CParamTable : public QWidget {
    Q_OBJECT

public:
    CParamTable(QStringList headers, int nRows, QWidget* pParent = nullptr);

    // Repaints the cell only when its text changed.
    void SetText(int nRow, int nColumn, const QString& strText);
    QString Text(int nRow, int nColumn) const;
    QString HeaderText(int nColumn) const { return m_headers.value(nColumn); }
    int RowCount() const { return m_nRows; }
    // The row whose first column reads strText; -1 for none.
    int FindRow(const QString& strText) const;

    QSize sizeHint() const override;
    // Every row, and the numbers at their widest.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    int RowHeight() const;
    QRect CellRect(int nRow, int nColumn) const;  // nRow -1: the header
    void MeasureFirstColumn();

    // The first column's widest text with its padding: the column is never narrower while
    // half the table holds it, so a narrow window does not cut the names.
    int m_nFirstLeast = 0;
    QStringList m_headers;
    int m_nRows;
    std::vector<QString> m_cells;  // row by row
};
