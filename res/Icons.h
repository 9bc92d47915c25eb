// The icon IDR_MAINFRAME: window, taskbar and About-box artwork.
#pragma once

#include <QIcon>

// Every image of the icon, 16 x 16 to 256 x 256. Needs a QGuiApplication.
QIcon LoadMainIcon();
