#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <optional>

#include "AgentActionTable.h"
#include "agent/AgentService.h"
#include "agent/LocalPlanner.h"

class StateBoard;
class TvLinkModel;
class TvFeaturesModel;
class AiModel;

// The agent chat: one sentence, understood by the maker's agent service when
// it answers usably, else by the parent's own AI service (its key and model),
// else by the planner here; then its one action on the TV.
class AgentModel : public QObject {
    Q_OBJECT
public:
    AgentModel(StateBoard &board, TvLinkModel &link, TvFeaturesModel &tv, AiModel &ai, QObject *parent = nullptr);

    static QString endpoint();
    // The sentence typed in the chat field, or `text`.
    QCoro::Task<> send(std::optional<QString> text = std::nullopt);
    // Stops waiting for the agent service (not an action already on the TV).
    void cancelRequest();
    // One named action on the TV chosen now, answered with its chat line.
    QCoro::Task<QString> perform(QString name, QJsonObject args);

private:
    // What a planner answered: a line for the chat and at most one action.
    struct Planned {
        std::optional<QString> said;
        QString action;
        QJsonObject args;
        std::optional<QString> refused; // an action named and not run, and why
        bool byAnAi = false;            // the maker's service or the parent's AI named it, not the planner here
    };

    void append(const QString &role, const QString &line, bool failed = false);
    QCoro::Task<bool> parentAgrees(QString name, QJsonObject args);
    bool brevantKnownMissing() const;
    AgentService::Device deviceNow() const;
    LocalPlanner::AppsOnTv appsOnTv() const;
    QCoro::Task<std::optional<Planned>> askTheParentsAi();
    QCoro::Task<AgentLine> performLine(QString name, QJsonObject args);

    StateBoard &board_;
    TvLinkModel &link_;
    TvFeaturesModel &tv_;
    AiModel &ai_;
    // Its own manager, so cancelling aborts the agent's request and nothing else.
    QNetworkAccessManager network_;
    bool cancelled_ = false;
};
