#include "ReviewCommand.h"

#include <QApplication>
#include <memory>

#include "CCompareWnd.h"
#include "CReviewWnd.h"

int RunReview(const CommandLine& options) {
    if (!options.strCompare.isEmpty()) {
        CCompareWnd wnd;
        if (!wnd.Open(options.strReview, options.strCompare))
            return 1;
        wnd.show();
        return QApplication::exec();
    }
    CReviewWnd wnd;
    wnd.SetSampleRate(options.dSampleRate);
    if (!wnd.Open(options.strReview))
        return 1;
    wnd.show();
    wnd.activateWindow();
    wnd.setFocus();
    return QApplication::exec();
}
