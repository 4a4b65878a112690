#include "SecretStore.h"

#include <QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace SecretStore {

namespace {

// Jobs are owned here and deleted through the event loop: a job must not be
// deleted inside its own finished() emission.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename Job>
std::unique_ptr<Job, DeleteLater> makeJob(const QString &key)
{
    std::unique_ptr<Job, DeleteLater> job(new Job(QString::fromLatin1(service)));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

}

namespace {

QCoro::Task<ReadResult> platformRead(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    ReadResult result;
    if (job->error() == QKeychain::NoError) {
        result.available = true;
        result.value = job->textData();
    } else if (job->error() == QKeychain::EntryNotFound) {
        result.available = true;
    } else {
        result.error = job->errorString();
    }
    co_return result;
}

QCoro::Task<WriteResult> platformWrite(QString key, QString secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return WriteResult{job->error() == QKeychain::NoError, job->errorString()};
}

QCoro::Task<WriteResult> platformRemove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    const bool gone = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    co_return WriteResult{gone, job->errorString()};
}

}

Backend platformBackend()
{
    return Backend{platformRead, platformWrite, platformRemove};
}

Backend &backend()
{
    static Backend current = platformBackend();
    return current;
}

QCoro::Task<ReadResult> read(QString key)
{
    return backend().read(std::move(key));
}

QCoro::Task<WriteResult> write(QString key, QString secret)
{
    return backend().write(std::move(key), std::move(secret));
}

QCoro::Task<WriteResult> remove(QString key)
{
    return backend().remove(std::move(key));
}

}
