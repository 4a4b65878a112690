#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "Fields.h"
#include "features/TvCatalog.h"
#include "tvlink/AppOnTv.h"

// One field per simple reading of the catalog: empty until read.
#define QRL_TV_READING_FIELD(X, Type, name, Unit) X(std::optional<Type>, name, std::nullopt)

// What the window shows of the chosen TV, as read from it (and what the app
// keeps and knows about that TV): all of it goes back to unread when the
// parent disconnects.
#define QRL_TV_READ_FIELDS(X)                                                                      \
    X(AppOnTv, installedVersion, AppOnTv())                                                        \
    X(std::optional<bool>, homeTaken, std::nullopt)                                               \
    X(std::optional<QString>, dnsMode, std::nullopt)                                              \
    X(QString, dnsSpecifier, QString())                                                            \
    X(qint64, androidSdk, 0)                                                                       \
    X(QString, androidRelease, QString())                                                          \
    X(bool, screensaverOn, false)                                                                  \
    X(QString, screensaverComponents, QString())                                                   \
    X(AppOnTv, ticaraVersion, AppOnTv())                                                           \
    X(bool, clockOverlayRunning, false)                                                            \
    X(QStringList, musicTracks, QStringList())                                                     \
    X(QStringList, keptSettings, QStringList())                                                    \
    X(QString, unfinishedOrder, QString())                                                         \
    QRL_TV_SIMPLE_READINGS(X, QRL_TV_READING_FIELD)

// The orders under way: each operation's busy flag while it runs, and for
// the busy line what the order running now is doing, on which TV, and how
// many wait.
#define QRL_TV_ORDER_FIELDS(X)                                                                     \
    X(bool, installing, false)                                                                     \
    X(bool, adBusy, false)                                                                         \
    X(bool, screensaverBusy, false)                                                                \
    X(bool, ticaraBusy, false)                                                                     \
    X(bool, musicBusy, false)                                                                      \
    X(bool, pushing, false)                                                                        \
    X(QString, tvOrderDoing, QString())                                                            \
    X(std::optional<QString>, tvOrderSerial, std::nullopt)                                         \
    X(int, tvOrdersWaiting, 0)

#define QRL_TV_FIELDS(X) QRL_TV_READ_FIELDS(X) QRL_TV_ORDER_FIELDS(X)

struct TvFields {
    QRL_TV_FIELDS(QRL_DECLARE_FIELD)
};
