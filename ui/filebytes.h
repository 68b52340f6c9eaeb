// Whole-file writes of the windows (saved pages, stylesheets, the sample page).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes bytes to path, creating or truncating the file; false when it
// cannot be created or written completely.
inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    bool ok = file.write(bytes) == bytes.size();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}
