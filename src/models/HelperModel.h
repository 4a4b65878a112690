#pragma once
#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <memory>

#include "agent/AgentModel.h"
#include "ai/AiModel.h"
#include "board/StateBoard.h"
#include "link/TvLinkModel.h"
#include "tv/TvFeaturesModel.h"
#include "update/UpdateModel.h"

// The app's model: one published state (the board) and the area models that
// own its parts, made once for the life of the process. It runs the start-up
// sequence and hands links from the web store to the areas they concern.
// Views read the state and call the areas' operations.
class LinkWaits;

class HelperModel : public QObject {
    Q_OBJECT
public:
    // `queued` runs the start-up sequence (look for the TV, the key, the
    // balance, updates) as soon as the event loop turns; `onStart` waits for
    // start(), so the window can show its first frame before any of it.
    enum class Startup { queued, onStart };
    explicit HelperModel(QObject *parent = nullptr, Startup startup = Startup::queued);
    ~HelperModel() override;

    void start();
    bool startupFinished() const { return startupFinished_; }
    // Done once the start-up has listed the TVs and reconnected the last one.
    QCoro::Task<> startupLookedForTheTv();

    StateBoard &board() { return *board_; }
    TvLinkModel &link() { return *link_; }
    TvFeaturesModel &tv() { return *tv_; }
    AiModel &ai() { return *ai_; }
    AgentModel &agent() { return *agent_; }
    UpdateModel &update() { return *update_; }
    const AiModel &ai() const { return *ai_; }

    const ModelState &state() const { return board_->state(); }
    // A field the window edits (the typed address, the key, the tab, …).
    template <typename Part, typename T, typename V>
    void set(T Part::*member, V &&value)
    {
        board_->set(member, std::forward<V>(value));
    }
    void log(LogKind kind, const QString &text) { board_->log(kind, text); }

    QCoro::Task<> handleDeepLink(QUrl url);

signals:
    void startupDone();

private:
    QCoro::Task<> runStartup();

    // Declared in the order they are made; the board outlives the areas.
    std::unique_ptr<StateBoard> board_;
    std::unique_ptr<TvLinkModel> link_;
    std::unique_ptr<TvFeaturesModel> tv_;
    std::unique_ptr<AiModel> ai_;
    std::unique_ptr<AgentModel> agent_;
    std::unique_ptr<UpdateModel> update_;
    std::unique_ptr<LinkWaits> linkWaits_; // links that wait for their TV
    bool startupBegun_ = false;
    bool startupFinished_ = false;
};
