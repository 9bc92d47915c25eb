// The status line's label: what the status-line logic does to it, done to a QLabel.
#pragma once

#include <QLabel>
#include <QPointer>
#include <string>

#include "StatusLine.h"

class StatusLabelAdapter : public StatusLabel {
public:
    // The label the window's template made; null leaves every call without effect.
    void Attach(QLabel* pLabel) { m_pLabel = pLabel; }

    void SetText(const std::string& text) override;
    void Show(bool bShow) override;

private:
    // The window owns the widget; a label gone with it is not touched again.
    QPointer<QLabel> m_pLabel;
};
