// The icon IDR_MAINFRAME: window, taskbar and About-box artwork.
#pragma once

#include <QIcon>

// Both images of the icon, 32 x 32 and 16 x 16. Needs a QGuiApplication.
QIcon LoadMainIcon();
