#pragma once
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <functional>

#include "update/SoftwareUpdater.h"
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
    // A copy from the Debian package: the desktop's updater, on its updates view.
    void openSoftwareUpdater();

    // What the update needs from the running process; tests stand in for it.
    struct Host {
        UpdateInstaller::Host app;
        std::function<void()> quit;
        std::function<std::optional<SoftwareUpdater>()> softwareUpdater{};
        std::function<bool(const SoftwareUpdater &)> startDetached{};
    };
    void setHost(Host host) { host_ = std::move(host); }

private:
    StateBoard &board_;
    QNetworkAccessManager network_;
    Host host_;
    UpdateInstaller *running_ = nullptr; // the install under way
};
