#pragma once
#include <QCoreApplication>
#include <QProcess>

// The simulated TV in a process of its own, so that a benchmark measures only
// the app's thread. Serves until this object goes away.
class TvProcess {
public:
    // Empty serial when the TV did not start. `options` are tvsim serve's
    // (e.g. "--latency", "real").
    QString start(const QStringList &options = {})
    {
        process_.start(QCoreApplication::applicationDirPath() + "/tvsim", QStringList{"serve", "--port", "0"} + options);
        if (!process_.waitForReadyRead(5000))
            return {};
        process_.write("state\n"); // its standard input stays open, so it keeps serving
        return QString::fromUtf8(process_.readLine()).section(' ', -1).trimmed();
    }
    ~TvProcess()
    {
        process_.write("quit\n");
        process_.waitForFinished(3000);
    }

private:
    QProcess process_;
};
