#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "Fields.h"
#include "tvlink/DeviceList.h"
#include "tvlink/FoundTvs.h"

// The TV link: which TV is chosen, and the connection under way
// (`waitingForAllow`: the address of a TV that asks the parent 「允许 USB 调试吗？」
// while the app waits for the answer; `awayWireless`: the parent's TV is away
// and is one on wireless debugging, which the TV turns off at every reboot;
// `pairAddress`: the address a TV's pairing screen announces, for the form;
// `pairNote`: how the last pairing ended, or what to do next).
#define QRL_LINK_FIELDS(X)                                                                         \
    X(std::optional<QString>, deviceSerial, std::nullopt)                                         \
    X(QString, deviceName, QString())                                                              \
    X(QString, ip, QString())                                                                      \
    X(bool, connecting, false)                                                                     \
    X(QString, waitingForAllow, QString())                                                         \
    X(bool, scanning, false)                                                                       \
    X(QStringList, foundServices, QStringList())                                                   \
    X(QList<FoundTvs::Tv>, foundTvs, QList<FoundTvs::Tv>())                                        \
    X(QString, scanNote, QString())                                                                \
    X(QString, awayTv, QString())                                                                  \
    X(bool, awayWireless, false)                                                                   \
    X(bool, pairing, false)                                                                        \
    X(QString, pairAddress, QString())                                                             \
    X(QString, pairNote, QString())                                                                \
    X(QString, silentTv, QString())                                                                \
    X(QList<DeviceList::Device>, otherTvs, QList<DeviceList::Device>())

struct LinkFields {
    QRL_LINK_FIELDS(QRL_DECLARE_FIELD)
};
