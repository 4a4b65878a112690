#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// What tests/RealAvahiTest.sh made for this run, as it tells the program:
// the tv side's bus and address, its ports, the flood's host, the services
// announced for hosts that have no address, how many interfaces the pc has
// on the tv's network, and the file that asks for the pc's bus and daemon
// to be restarted.
struct AvahiWorld {
    QString tvBus;
    QString tvAddress;
    quint16 connectPort = 0;
    quint16 pairingPort = 0;
    QString floodAddress;
    int floodCount = 0;
    QList<QPair<QString, QString>> unresolvable; // type, instance name
    int pcInterfaces = 0;
    QString restartRequest;

    static std::optional<AvahiWorld> fromEnvironment()
    {
        AvahiWorld w;
        w.tvBus = qEnvironmentVariable("QRL_AVAHI_TV_BUS");
        w.tvAddress = qEnvironmentVariable("QRL_AVAHI_TV_ADDRESS");
        w.connectPort = quint16(qEnvironmentVariableIntValue("QRL_AVAHI_CONNECT_PORT"));
        w.pairingPort = quint16(qEnvironmentVariableIntValue("QRL_AVAHI_PAIRING_PORT"));
        w.floodAddress = qEnvironmentVariable("QRL_AVAHI_FLOOD_ADDRESS");
        w.floodCount = qEnvironmentVariableIntValue("QRL_AVAHI_FLOOD_COUNT");
        const QStringList ghosts = qEnvironmentVariable("QRL_AVAHI_UNRESOLVABLE").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &ghost : ghosts)
            w.unresolvable.append({ghost.section(QLatin1Char('/'), 0, 0), ghost.section(QLatin1Char('/'), 1)});
        w.pcInterfaces = qEnvironmentVariableIntValue("QRL_AVAHI_PC_INTERFACES");
        w.restartRequest = qEnvironmentVariable("QRL_AVAHI_RESTART");
        if (w.tvBus.isEmpty() || w.tvAddress.isEmpty() || !w.connectPort || w.floodCount <= 0 || w.unresolvable.isEmpty()
            || w.pcInterfaces <= 0 || w.restartRequest.isEmpty() || qEnvironmentVariableIsEmpty("BR_AVAHI_BUS"))
            return std::nullopt;
        return w;
    }
};

// One announcement made on the tv side while the test runs, the way a TV
// makes it: avahi-publish-service on the tv's bus, withdrawn when it ends.
class TvPublisher {
public:
    TvPublisher(const QString &bus, const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        clock_.start();
        process_.start(QStringLiteral("avahi-publish-service"), arguments);
    }
    ~TvPublisher() { withdraw(); }
    TvPublisher(const TvPublisher &) = delete;
    TvPublisher &operator=(const TvPublisher &) = delete;

    // Waits until Avahi says the name is ours on the network (probed and
    // announced): ms since the publisher started, or -1.
    qint64 established(int limitMs = 5000)
    {
        while (!output_.contains("Established") && clock_.elapsed() < limitMs) {
            if (!process_.waitForReadyRead(50) && process_.state() == QProcess::NotRunning)
                break;
            output_ += process_.readAll();
        }
        return output_.contains("Established") ? clock_.elapsed() : -1;
    }
    QByteArray output() const { return output_; }
    // Ends the publisher (the TV turns wireless debugging off).
    void withdraw()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

private:
    QProcess process_;
    QElapsedTimer clock_;
    QByteArray output_;
};
