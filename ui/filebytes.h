// Whole-file writes of the windows (saved pages, stylesheets, the sample page).
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

#include "base/wholefile.h"

// Writes bytes as the whole of path (base/wholefile.h: a failed write leaves
// an existing file as it was; a FIFO or a device is never written to);
// false when it cannot be written whole.
inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    std::string error;
    return WriteWholeFile(path.toStdString(), bytes.constData(), static_cast<size_t>(bytes.size()),
                          error);
}
