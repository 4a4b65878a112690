#pragma once
#include <QObject>
#include <QUrl>

// Links handed to the running app by the desktop as open-file events (how
// macOS delivers quorrel:// to an app that is already running).
class LinkEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void linkOpened(const QUrl &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
