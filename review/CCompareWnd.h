// Two takes side by side: their averaged beats overlaid from the foot, in raw units or each
// scaled to its h1, their pressure-amplitude curves overlaid, and one table of both takes'
// figures with their difference. Each take's saved corrections are applied.
#pragma once

#include <QWidget>
#include <memory>

#include "ReviewSession.h"

class QCheckBox;
class QTableWidget;
class CLinePlot;

class CCompareWnd : public QWidget {
    Q_OBJECT

public:
    explicit CCompareWnd(QWidget* pParent = nullptr);
    // False after a message box saying which take cannot be read and why.
    bool Open(const QString& strA, const QString& strB);

    CLinePlot* Beats() { return m_pBeats; }
    CLinePlot* Curves() { return m_pCurves; }
    QTableWidget* Table() { return m_pTable; }
    QCheckBox* ScaleBox() { return m_pScale; }

private:
    struct Side {
        std::shared_ptr<ReviewTake> take;
        std::unique_ptr<ReviewSession> session;
        TakeFigures figures;
        std::optional<AverageBeat> average;
    };
    bool OpenSide(const QString& strCsv, Side& side);
    void ShowBeats();
    void FillTable();

    Side m_a, m_b;
    CLinePlot* m_pBeats;
    CLinePlot* m_pCurves;
    QCheckBox* m_pScale;
    QTableWidget* m_pTable;
};
