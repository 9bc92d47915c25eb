// The store on a thread of its own, with its own connection: a take of minutes is stored there
// while the window goes on drawing. Jobs run in the order given; each result comes back on the
// thread of the object that asked, through its event loop.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

#include "DatabaseAddress.h"
#include "Store.h"

// Carries a job's answer back to the thread that asked.
class StoreReply : public QObject {
    Q_OBJECT

signals:
    void Done();
};

class StoreThread {
public:
    // Starts the thread; the store opens there, as the first job.
    explicit StoreThread(const DatabaseAddress& address);
    // Runs the jobs already given, closes the store on its thread and ends the thread.
    ~StoreThread();
    StoreThread(const StoreThread&) = delete;
    StoreThread& operator=(const StoreThread&) = delete;

    // job(store) on the store's thread.
    void Run(std::function<void(Store&)> job);
    // job(store) on the store's thread, then done(result) on pContext's thread, unless
    // pContext has gone by then. Call it on pContext's thread.
    template <typename Result>
    void Run(std::function<Result(Store&)> job, QObject* pContext,
             std::function<void(const Result&)> done) {
        // The answer travels by a signal: a receiver that goes first takes its connection
        // with it, which no pointer checked on the store's thread could promise.
        auto result = std::make_shared<Result>();
        auto* pReply = new StoreReply;
        QObject::connect(pReply, &StoreReply::Done, pContext,
                         [result, done = std::move(done)]() { done(*result); });
        QObject::connect(pReply, &StoreReply::Done, pReply, &QObject::deleteLater);
        Run([job = std::move(job), result, pReply](Store& store) {
            *result = job(store);
            emit pReply->Done();
        });
    }
    // Waits until every job given so far has run.
    void Wait();

private:
    QThread m_thread;
    QObject* m_pWorker = nullptr;  // lives on m_thread; jobs are posted to it
    std::unique_ptr<Store> m_store;  // made, used and closed on m_thread only
};
