/*
 * Passes status text, decoded from UTF-8, and visibility on to a QLabel while it exists.
 */
#include "StatusLabelAdapter.h"

#include <QLabel>

void StatusLabelAdapter::SetText(const std::string& text) {
    if (m_pLabel != nullptr)
        m_pLabel->setText(QString::fromStdString(text));
}

void StatusLabelAdapter::Show(bool bShow) {
    if (m_pLabel != nullptr)
        m_pLabel->setVisible(bShow);
}
