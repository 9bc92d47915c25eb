// Values as the store binds and reads them: an empty text or a missing number is NULL.
#pragma once

#include <QString>
#include <QVariant>
#include <optional>

inline QVariant Text(const QString& strText) {
    return strText.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(strText);
}
inline QVariant Number(const std::optional<double>& dValue) {
    return dValue ? QVariant(*dValue) : QVariant(QMetaType::fromType<double>());
}
inline std::optional<double> Optional(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}
