// A template's drop-down combo box: tells its window when the list is about to drop down.
#pragma once

#include <QComboBox>

class CDlgComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override {
        // The window may change the items first; the list then shows them as they are now.
        emit DropDown();
        QComboBox::showPopup();
    }

signals:
    // The list is about to drop down (mouse, F4, Alt+Down alike).
    void DropDown();
};
