/*
 * Converts in both directions through UTF-8, building each DString from a temporary byte array's
 * null-terminated data.
 */
#include "ui/qtext.h"

#include <QByteArray>

QString ToQString(const DString& text) { return QString::fromUtf8(text.Text()); }

DString ToDString(const QString& text) {
    QByteArray bytes = text.toUtf8();
    return DString(bytes.constData());
}

DString& AppendQString(DString& target, const QString& text) {
    QByteArray bytes = text.toUtf8();
    return target << bytes.constData();
}
