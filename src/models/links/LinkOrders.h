#pragma once
#include <QCoroTask>
#include <QUrl>
#include <functional>

class StateBoard;
class TvLinkModel;
class TvFeaturesModel;
class LinkWaits;

// Links from the maker's web store: switch to the module's tab and start its
// install or action, on the TV chosen when the link arrived.
namespace LinkOrders {

struct Models {
    StateBoard &board;
    TvLinkModel &link;
    TvFeaturesModel &tv;
    LinkWaits &waits; // links kept while no TV could take them
    // Resolves once the start-up has looked for the TV (and starts it if the window has not yet).
    std::function<QCoro::Task<>()> startupLookedForTheTv;
};

QCoro::Task<> handle(Models models, QUrl url);

}
