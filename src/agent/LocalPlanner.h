#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

// What the agent would have answered, worked out from keywords when the
// agent service's answer is unusable: at most one action, and a reply that
// names any further request of the sentence so the parent can say it again.
// Pure: the same sentence always gives the same plan.
namespace LocalPlanner {

struct Plan {
    QString reply;
    std::optional<QString> action;
    QJsonObject args;
};

Plan localPlan(const QString &sentence);

}
