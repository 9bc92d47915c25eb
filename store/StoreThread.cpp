#include "StoreThread.h"

StoreThread::StoreThread(const DatabaseAddress& address) {
    m_thread.setObjectName(QStringLiteral("korvell-store"));
    m_pWorker = new QObject;
    m_pWorker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_pWorker, &QObject::deleteLater);
    m_thread.start();
    Run([this, address](Store&) { m_store->Open(address); });
}

StoreThread::~StoreThread() {
    QMetaObject::invokeMethod(m_pWorker, [this]() { m_store.reset(); },
                              Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void StoreThread::Run(std::function<void(Store&)> job) {
    QMetaObject::invokeMethod(
        m_pWorker,
        [this, job = std::move(job)]() {
            if (!m_store)
                m_store = std::make_unique<Store>();
            job(*m_store);
        },
        Qt::QueuedConnection);
}

void StoreThread::Wait() {
    QMetaObject::invokeMethod(m_pWorker, []() {}, Qt::BlockingQueuedConnection);
}
