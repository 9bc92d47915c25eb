// Makes the Qt widgets of a dialog template, and finds them again by control ID.
#pragma once

#include <QIcon>
#include <QRect>

#include "DialogTemplate.h"

class QDialog;
class QWidget;

// Dialog units to pixels with the fixed base units 6 x 12 of the 12-px dialog font:
// x and width du * 6 / 4, y and height du * 12 / 8, each truncated on its own.
QRect MapDialogRect(int x, int y, int cx, int cy);

// Gives pDlg the template's caption, font, fixed client size, window flags and controls, in
// template order (which is the tab order), then applies the initialisation data. icon becomes
// the window icon and the image of every icon control; the platform layer owns no artwork.
// Hosted (Custom) controls get no widget: their objects are made by the window's own code.
void BuildDialog(QDialog* pDlg, const DlgTemplate& tmpl, const DlgInitEntry* init = nullptr,
                 int nInit = 0, const QIcon& icon = QIcon());

// The direct child of pDlg with control ID nID, or null.
QWidget* GetDlgItem(const QWidget* pDlg, int nID);

// The control ID of w; 0 for a widget that has none.
int GetDlgCtrlID(const QWidget* w);

// Gives w a control ID, for child windows made outside a template.
void SetDlgCtrlID(QWidget* w, int nID);
