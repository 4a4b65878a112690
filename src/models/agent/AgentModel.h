#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <optional>

class StateBoard;
class TvLinkModel;
class TvFeaturesModel;
class AiModel;

// The agent chat: one sentence to the maker's agent service, its reply and
// its one action; the local planner stands in when the answer is unusable.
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
    void append(const QString &role, const QString &line);

    StateBoard &board_;
    TvLinkModel &link_;
    TvFeaturesModel &tv_;
    AiModel &ai_;
    // Its own manager, so cancelling aborts the agent's request and nothing else.
    QNetworkAccessManager network_;
    bool cancelled_ = false;
};
