// A take's samples as the store keeps them: its CSV compressed with Qt's qCompress (zlib, after
// a 4-byte big-endian length of the text), and the SHA-256 of the files written for it.
#pragma once

#include <QByteArray>
#include <QString>

// What the take table's csv_compression says of its csv column.
constexpr char SAMPLES_COMPRESSION[] = "qcompress";
// zlib's level 4: on a five-minute take 4.3 times smaller in 12 ms, where level 6 makes it a
// tenth smaller again in four times the time (bench/store), which a loaded machine can ill
// spare within the 100 ms a take may take to store.
constexpr int SAMPLES_LEVEL = 4;

QByteArray CompressSamples(const QByteArray& csv);
// Empty for bytes that are not what CompressSamples made.
QByteArray ExpandSamples(const QByteArray& stored);

// The file's SHA-256 in hex and its size; false when it cannot be read.
bool FileSha256(const QString& strPath, QString& strSha256, qint64& nBytes);
QString Sha256(const QByteArray& data);
