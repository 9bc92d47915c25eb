// An EDF+ read back by biosig's save2gdf, a reader that is not ours: the rate, the samples of
// each signal and the annotations.
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <vector>

struct BiosigEvent {
    double dPos;
    double dDuration;
    QString strText;
};

struct BiosigRecording {
    bool bOk = false;
    QString strError;
    QStringList labels;
    double dRate = 0;
    std::vector<std::vector<long>> channels;  // per signal, its samples as physical values
    std::vector<BiosigEvent> events;
};

inline BiosigRecording ReadWithBiosig(const QString& strEdf) {
    BiosigRecording rec;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("save2gdf"));
    if (tool.isEmpty()) {
        rec.strError = QStringLiteral("save2gdf not found (Debian package biosig-tools)");
        return rec;
    }
    QProcess header;
    header.start(tool, {QStringLiteral("-JSON"), strEdf});
    header.waitForFinished(30000);
    QByteArray json = header.readAllStandardOutput();
    json = json.mid(json.indexOf('{'));
    QJsonParseError err{};
    const QJsonObject root = QJsonDocument::fromJson(json, &err).object();
    if (err.error != QJsonParseError::NoError || root.isEmpty()) {
        rec.strError = QStringLiteral("save2gdf -JSON: ") + err.errorString();
        return rec;
    }
    for (const QJsonValue& ch : root.value(QStringLiteral("CHANNEL")).toArray()) {
        const QString label = ch.toObject().value(QStringLiteral("Label")).toString();
        if (label == QStringLiteral("EDF Annotations"))
            continue;
        rec.labels << label;
        rec.dRate = ch.toObject().value(QStringLiteral("Samplingrate")).toDouble();
    }
    for (const QJsonValue& ev : root.value(QStringLiteral("EVENT")).toArray()) {
        const QJsonObject o = ev.toObject();
        rec.events.push_back({o.value(QStringLiteral("POS")).toDouble(),
                              o.value(QStringLiteral("DUR")).toDouble(),
                              o.value(QStringLiteral("Description")).toString()});
    }

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("samples.csv"));
    QProcess data;
    data.start(tool, {QStringLiteral("-CSV"), strEdf, csv});
    data.waitForFinished(60000);
    QFile file(csv);
    if (!file.open(QIODevice::ReadOnly)) {
        rec.strError = QStringLiteral("save2gdf -CSV wrote nothing");
        return rec;
    }
    rec.channels.resize(static_cast<std::size_t>(rec.labels.size()));
    file.readLine();  // "Pressure [?]","Pulse [?]"
    while (!file.atEnd()) {
        const QList<QByteArray> cells = file.readLine().trimmed().split(',');
        for (int i = 0; i < cells.size() && i < rec.labels.size(); ++i)
            rec.channels[static_cast<std::size_t>(i)].push_back(cells[i].toLong());
    }
    rec.bOk = true;
    return rec;
}

// Where each of the first nCount measurements stands in a channel that carries each
// measurement's number: the first place a number is found, as a fill repeats the measurement
// before it; -1 for a number not found.
inline std::vector<long> FirstPositions(const std::vector<long>& channel, std::size_t nCount) {
    std::vector<long> position(nCount, -1);
    for (std::size_t k = channel.size(); k-- > 0;)
        if (channel[k] >= 0 && channel[k] < static_cast<long>(nCount))
            position[static_cast<std::size_t>(channel[k])] = static_cast<long>(k);
    return position;
}
