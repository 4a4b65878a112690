#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace SimplifiedText {
class Converter;
}

// What the agent answers when no service understood the sentence, worked
// out here: at most one action, and a reply that names any further request
// of the sentence so the parent can say it again. A question is answered and
// changes nothing; what cannot be read changes nothing and is asked back.
// What the parent refused or kept is never changed, a request for later or
// for something the app cannot do runs nothing, and a removal is planned
// only where it was asked for (the app asks the parent again before it runs).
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
// The same with a given converter of traditional characters (one that could
// not load its data leaves the sentence as typed).
Plan localPlan(const QString &sentence, AppsOnTv apps, const SimplifiedText::Converter &traditional);

}
