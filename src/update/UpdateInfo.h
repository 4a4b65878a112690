#pragma once
#include <QString>
#include <QUuid>

// An update offered by the update service.
struct UpdateInfo {
    QUuid id;
    QString version;
    QString url;
    QString notes;
    bool force = false;
    bool operator==(const UpdateInfo &) const = default;
};
