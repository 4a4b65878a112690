#pragma once
#include <QString>
#include <QUrl>

namespace DeepLink {
// The module a web-store link asks for: the first "app" query item of an
// "install" link, else the host; lower-cased; empty without a host.
QString moduleOf(const QUrl &url);
}
