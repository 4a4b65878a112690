#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "Fields.h"
#include "core/LogLine.h"
#include "core/Tab.h"

// What the window itself shows: the tab (or the first-start guide over it),
// the busy line, the run log and how the last operation ended.
#define QRL_WINDOW_FIELDS(X)                                                                       \
    X(Tab, tab, Tab::agent)                                                                        \
    X(bool, guideShown, false)                                                                     \
    X(QString, busyMessage, QString())                                                             \
    X(QList<LogLine>, logs, QList<LogLine>())                                                      \
    X(std::optional<QString>, toast, std::nullopt)                                                \
    X(bool, toastFailed, false)                                                                    \
    X(std::optional<QString>, errorText, std::nullopt)

struct WindowFields {
    QRL_WINDOW_FIELDS(QRL_DECLARE_FIELD)
};
