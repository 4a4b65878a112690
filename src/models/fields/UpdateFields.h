#pragma once
#include <QString>
#include <optional>

#include "Fields.h"
#include "update/UpdateInfo.h"

// An offered update and its download.
#define QRL_UPDATE_FIELDS(X)                                                                       \
    X(std::optional<UpdateInfo>, update, std::nullopt)                                            \
    X(bool, updating, false)                                                                       \
    X(QString, updateProgress, QString())                                                          \
    X(bool, updatesByPackageManager, false)                                                        \
    X(bool, softwareUpdaterFound, false)

struct UpdateFields {
    QRL_UPDATE_FIELDS(QRL_DECLARE_FIELD)
};
