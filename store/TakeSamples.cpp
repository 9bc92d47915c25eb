#include "TakeSamples.h"

#include <QCryptographicHash>
#include <QFile>

QByteArray CompressSamples(const QByteArray& csv) {
    if (csv.isEmpty())
        return {};
    return qCompress(csv, SAMPLES_LEVEL);
}

QByteArray ExpandSamples(const QByteArray& stored) {
    if (stored.size() < 4)
        return {};
    return qUncompress(stored);
}

bool FileSha256(const QString& strPath, QString& strSha256, qint64& nBytes) {
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    strSha256 = QString::fromLatin1(hash.result().toHex());
    nBytes = file.size();
    return true;
}

QString Sha256(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}
