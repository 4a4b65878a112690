#pragma once
#include <QString>
#include <QUrl>

namespace DeepLink {
// The module a web-store link asks for: the first "app" query item of an
// "install" link, else the host; lower-cased; empty without a host.
QString moduleOf(const QUrl &url);

// What a module asks the app to do; anything unknown only opens the store.
enum class Request { installStudy, showClock, playMusic, blockAds, openStore };
Request requestOf(const QString &module);

// The link the web store sends for a module (`quorrel://install?app=…`).
QUrl installLink(const QString &module);
}
