#include "ReviewCommand.h"

#include <QApplication>
#include <memory>

#include "CCompareWnd.h"
#include "CReviewWnd.h"
#include "Store.h"
#include "StoredTake.h"

int RunReview(const CommandLine& options) {
    if (!options.strCompare.isEmpty()) {
        CCompareWnd wnd;
        if (!wnd.Open(options.strReview, options.strCompare))
            return 1;
        wnd.show();
        return QApplication::exec();
    }
    // A take's corrections are kept in its database too, opened when first saved.
    Store store;
    CReviewWnd wnd;
    wnd.SetSampleRate(options.dSampleRate);
    if (const QString strUuid = TakeUuidOf(options.strReview); !strUuid.isEmpty())
        wnd.SetSavedHook([&store, &options, strUuid](const ReviewSession& session) {
            QString strWhy;
            if (!store.IsOpen()) {
                DatabaseAddress address;
                if (!ChooseDatabase(options.strDatabase, address, strWhy))
                    return strWhy;
                if (!store.Open(address))
                    return store.Error();
            }
            if (!SaveStoredReview(store, strUuid, session, strWhy))
                return strWhy;
            return QString();
        });
    if (!wnd.Open(options.strReview))
        return 1;
    wnd.show();
    wnd.activateWindow();
    wnd.setFocus();
    return QApplication::exec();
}
