#pragma once
#include <QString>
#include <QUrl>

namespace DeepLink {
// The module a web-store link asks for (what each does: TvCatalog::linkModules()): the first "app" query item of an
// "install" link, else the host; lower-cased; empty without a host.
QString moduleOf(const QUrl &url);

// The link the web store sends for a module (`quorrel://install?app=…`).
QUrl installLink(const QString &module);
}
