#pragma once
#include <QCoroTask>
#include <QUrl>

class HelperModel;

// Links from the maker's web store: switch to the module's tab and start its
// install or action.
namespace DeepLinkHandling {

QCoro::Task<> handle(HelperModel &model, QUrl url);

}
