#pragma once
#include <QCoroTask>
#include <QUrl>

#include "UpdateReply.h"
#include "core/Outcome.h"

class QNetworkAccessManager;

// Asking the maker's update service which version is current.
namespace UpdateCheck {

// The whole-time limit of one check (60 s unless changed; tests shorten it).
int &limitMs();
QUrl endpoint();
// This app's version, "0" when the build did not say.
QString currentVersion();

// The service's offer, or why there is none ("检查更新失败…").
QCoro::Task<Result<UpdateReply::Offer>> fetch(QNetworkAccessManager &network, QUrl url);

}
