#pragma once
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <functional>

#include "update/UpdateInstaller.h"

class StateBoard;

// Newer versions of the app: asking for one, and installing the one offered.
class UpdateModel : public QObject {
    Q_OBJECT
public:
    explicit UpdateModel(StateBoard &board, QObject *parent = nullptr);

    QCoro::Task<> check(bool manual);
    QCoro::Task<> perform();
    // Stops a download in progress; nothing is replaced.
    void cancel();

    // What the update needs from the running process; tests stand in for it.
    struct Host {
        UpdateInstaller::Host app;
        std::function<void()> quit;
    };
    void setHost(Host host) { host_ = std::move(host); }

private:
    StateBoard &board_;
    QNetworkAccessManager network_;
    Host host_;
    UpdateInstaller *running_ = nullptr; // the install under way
};
