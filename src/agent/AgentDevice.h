#pragma once
#include <QString>
#include <QStringList>

namespace AgentService {

// What a planner is told of the TV.
struct Device {
    bool connected = false;
    QString model;
    qint64 android = 0;
    QStringList installed;
};

}
