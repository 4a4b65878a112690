#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

// What the agent answers when no service understood the sentence, worked
// out here: at most one action, and a reply that names any further request
// of the sentence so the parent can say it again. A question is answered and
// changes nothing; what cannot be read changes nothing and is asked back.
// Pure: the same sentence and apps always give the same plan.
namespace LocalPlanner {

struct Plan {
    QString reply;
    std::optional<QString> action;
    QJsonObject args;
};

// Which of the app's TV apps are on the TV; unset where that is not known.
struct AppsOnTv {
    std::optional<bool> study;
    std::optional<bool> clock;
};

Plan localPlan(const QString &sentence, AppsOnTv apps = {});

}
