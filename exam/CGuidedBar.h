// The guided take's bar: what to do now, where the pressure stands against the light, medium
// and deep bands, and how many accepted beats each level has.
#pragma once

#include <QWidget>

#include "GuidedTake.h"

class CGuidedBar : public QWidget {
    Q_OBJECT

public:
    explicit CGuidedBar(QWidget* pParent = nullptr);

    // The take as it stands and the newest pressure (raw units).
    void SetState(const GuidedTake& take, int nPressure);
    // The line above the bar: "请在传感器上无压力时调零" and the like.
    QString Prompt() const;
    // The bar's area for a level, in the widget's pixels (tests look there).
    QRect BandRect(GuidedTake::Level level) const;
    // The column the pressure's mark is drawn at; -1 before the full scale is known.
    int MarkColumn() const;

    QSize sizeHint() const override;

signals:
    // "结束加压" was clicked.
    void EndPressRequested();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    QRect BarRect() const;

    GuidedTake m_take;
    int m_nPressure = 0;
    class QPushButton* m_btnEndPress = nullptr;
};
