// A take's samples as the store keeps them: its CSV compressed with Qt's qCompress (zlib, after
// a 4-byte big-endian length of the text), and the SHA-256 of the files written for it.
#pragma once

#include <QByteArray>
#include <QString>

// What the take table's csv_compression says of its csv column.
constexpr char SAMPLES_COMPRESSION[] = "qcompress";

QByteArray CompressSamples(const QByteArray& csv);
// Empty for bytes that are not what CompressSamples made.
QByteArray ExpandSamples(const QByteArray& stored);

// The file's SHA-256 in hex and its size; false when it cannot be read.
bool FileSha256(const QString& strPath, QString& strSha256, qint64& nBytes);
QString Sha256(const QByteArray& data);
