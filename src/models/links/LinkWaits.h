#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

class StateBoard;

// Links from the web store that came while no TV could take them: kept, to
// run once that TV (or, with none known, a TV) is connected again, and given
// up with a word after a few minutes.
class LinkWaits : public QObject {
    Q_OBJECT
public:
    explicit LinkWaits(StateBoard &board, QObject *parent = nullptr);

    // How long a link waits for its TV.
    static int &waitMs();

    struct Waiting {
        QUrl url;
        QString forTv; // the TV that was away; empty: any TV the parent connects
        QDateTime since;
    };
    void keep(QUrl url, QString forTv);
    // The links waiting for this TV, taken out in the order they came.
    QList<QUrl> takeFor(const QString &serial);
    bool isEmpty() const { return waiting_.isEmpty(); }
    // What a link asks for, in the parent's words: 「安装并设置 Brevant」.
    static QString askedFor(const QUrl &url);

private:
    void dropExpired();

    StateBoard &board_;
    QList<Waiting> waiting_;
    QTimer expiry_;
};
