#pragma once
#include <QList>
#include <QWidget>

#include "tvlink/FoundTvs.h"

class HelperModel;
class QLabel;
class QVBoxLayout;
namespace Kit {
class Button;
}

// The TVs a scan found, one row each: the name, cut to the room the row has
// (whole, with the address, in the tooltip and for screen readers: two TVs
// of one name differ by their address), the address, whether its debugging
// answers, and 连接这台; while the scan runs, a line with 停止.
class FoundTvList : public QWidget {
public:
    explicit FoundTvList(HelperModel *model, QWidget *parent = nullptr);
    // Shows the model's found TVs (the rows are made again only when they changed).
    void refresh();

private:
    void showRows(const QList<FoundTvs::Tv> &tvs);

    HelperModel *model_;
    QVBoxLayout *rows_;
    QWidget *running_;
    Kit::Button *stop_;
    QList<FoundTvs::Tv> shown_;
};
