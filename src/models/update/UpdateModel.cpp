#include "UpdateModel.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QPointer>
#include <QProcess>
#include <QUuid>
#include <chrono>

#include "models/board/StateBoard.h"
#include "tvlink/AdbAccess.h"
#include "update/RunningBundle.h"
#include "update/UpdateCheck.h"
#include "update/VersionCompare.h"

using S = UpdateFields;
using namespace std::chrono_literals;

UpdateModel::UpdateModel(StateBoard &board, QObject *parent)
    : QObject(parent), board_(board),
      host_{UpdateInstaller::runningApp(), [] { QCoreApplication::quit(); }, [] { return SoftwareUpdaters::installed(); },
            [](const SoftwareUpdater &updater) { return QProcess::startDetached(updater.program, updater.arguments); }}
{
    board_.set(&S::updatesByPackageManager, installedByPackageManager(AdbAccess::resources()));
}

QCoro::Task<> UpdateModel::check(bool manual)
{
    const QUrl url = UpdateCheck::endpoint();
    if (!url.isValid() || url.host().isEmpty())
        co_return;
    const Result<UpdateReply::Offer> offer = co_await UpdateCheck::fetch(network_, url);
    if (!offer.value) {
        if (manual)
            board_.notify(offer.outcome.message, true);
        co_return;
    }
    if (VersionCompare::isNewer(offer.value->version, UpdateCheck::currentVersion())) {
        // Looked for now: the parent may have installed one since the app started.
        if (board_.state().updatesByPackageManager)
            board_.set(&S::softwareUpdaterFound, host_.softwareUpdater().has_value());
        board_.set(&S::update, UpdateInfo{QUuid::createUuid(), offer.value->version, offer.value->url,
                                          offer.value->notes, offer.value->force});
    } else if (manual)
        board_.notify(QStringLiteral("已经是最新版 v") + UpdateCheck::currentVersion(), false);
}

void UpdateModel::cancel()
{
    if (board_.state().updating && running_)
        running_->cancel();
}

void UpdateModel::openSoftwareUpdater()
{
    const std::optional<SoftwareUpdater> updater = host_.softwareUpdater();
    if (updater && host_.startDetached(*updater)) {
        board_.log(LogKind::info, QStringLiteral("已打开软件更新：") + updater->program);
        board_.set(&S::update, std::nullopt);
        return;
    }
    board_.set(&S::softwareUpdaterFound, false);
    board_.set(&ModelState::errorText, QStringLiteral("没能打开「软件更新」。") + packageManagerCommandHint);
}

QCoro::Task<> UpdateModel::perform()
{
    const std::optional<UpdateInfo> offer = board_.state().update;
    if (!offer || !QUrl(offer->url).isValid() || QUrl(offer->url).scheme().isEmpty() || running_)
        co_return;
    if (board_.state().updatesByPackageManager) { // apt owns these files
        board_.set(&ModelState::errorText, packageManagerUpdateHint);
        co_return;
    }
    const QPointer<UpdateModel> self(this);
    board_.set(&S::updating, true);
    const Host host = host_;
    UpdateInstaller installer(host.app, [self](const QString &progress) {
        if (self)
            self->board_.set(&S::updateProgress, progress);
    });
    running_ = &installer;
    const Outcome installed = co_await installer.install(*offer);
    if (!self)
        co_return;
    running_ = nullptr;
    if (!installed.ok) {
        board_.set(&S::updateProgress, QString());
        if (installed.cancelled)
            board_.log(LogKind::info, installed.message);
        else
            board_.set(&ModelState::errorText,
                       QStringLiteral("更新失败：") + installed.message + QStringLiteral("\n可以到官网手动下载新版覆盖。"));
        board_.set(&S::updating, false);
        co_return;
    }
    board_.log(LogKind::ok, QStringLiteral("新版本已下载，正在替换并重启…"));
    co_await QCoro::sleepFor(400ms);
    host.quit();
    if (self)
        board_.set(&S::updating, false);
}
