#pragma once
#include <QList>
#include <QString>

namespace VersionCompare {
// "1.2.10" → {1, 2, 10}; empty pieces are dropped, unreadable pieces count 0.
QList<qint64> versionValue(const QString &version);
// Component by component, a missing component counting 0.
bool isNewer(const QString &offered, const QString &current);
}
