#include "FoundTvList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "models/HelperModel.h"
#include "ui/Kit.h"

using namespace Kit;

namespace {

// A TV's name as announced, cut with "…" to the width the row gives it; the
// size it asks for is the whole name's, the least it takes a few characters.
class CutName : public QLabel {
public:
    CutName(const QString &name, QWidget *parent) : QLabel(parent), name_(name)
    {
        setTextFormat(Qt::PlainText);
        setFont(Kit::font(12, QFont::DemiBold));
        setLabelColor(this, Color::ink);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QLabel::setText(name_);
    }
    QSize sizeHint() const override
    {
        return QSize(fontMetrics().horizontalAdvance(name_) + 2, QLabel::sizeHint().height());
    }
    QSize minimumSizeHint() const override
    {
        return QSize(fontMetrics().horizontalAdvance(QStringLiteral("电视…")), QLabel::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const QString cut = fontMetrics().elidedText(name_, Qt::ElideRight, contentsRect().width());
        if (cut != text())
            QLabel::setText(cut);
    }

private:
    QString name_;
};

QString statusOf(const FoundTvs::Tv &tv)
{
    if (!tv.pairingAddress.isEmpty())
        return QStringLiteral("电视正显示配对码");
    if (!tv.guid.isEmpty())
        return tv.debugging ? QStringLiteral("无线调试已打开") : QStringLiteral("无线调试没有回应");
    return tv.debugging ? QStringLiteral("调试已打开") : QStringLiteral("调试没打开（先做第 1 步）");
}

}

FoundTvList::FoundTvList(HelperModel *model, QWidget *parent) : QWidget(parent), model_(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    running_ = new QWidget(this);
    running_->setObjectName(QStringLiteral("scanRunning"));
    auto *runningRow = new QHBoxLayout(running_);
    runningRow->setContentsMargins(0, 0, 0, 0);
    runningRow->setSpacing(8);
    runningRow->addWidget(label(QStringLiteral("正在家里的网络上找电视…"), 11, QFont::Normal, Color::dim, running_));
    runningRow->addStretch();
    stop_ = new Button(ButtonStyle::chip, QStringLiteral("停止"), {}, running_);
    stop_->setObjectName(QStringLiteral("stopScan"));
    stop_->setAccessibleName(QStringLiteral("停止找电视"));
    QObject::connect(stop_, &QAbstractButton::clicked, this, [this] { model_->link().stopScan(); });
    runningRow->addWidget(stop_);
    column->addWidget(running_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    column->addLayout(rows_);
    refresh();
}

void FoundTvList::refresh()
{
    const ModelState &s = model_->state();
    running_->setVisible(s.scanning);
    if (s.foundTvs != shown_ || rows_->isEmpty() != s.foundTvs.isEmpty())
        showRows(s.foundTvs);
}

void FoundTvList::showRows(const QList<FoundTvs::Tv> &tvs)
{
    shown_ = tvs;
    while (QLayoutItem *item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FoundTvs::Tv &tv : tvs) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("foundTv"));
        const QString whole = tv.name + QStringLiteral("（") + tv.adbAddress() + QStringLiteral("）");
        line->setAccessibleName(whole);
        line->setToolTip(whole);
        auto *r = new QHBoxLayout(line);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(8);
        auto *name = new CutName(tv.name, line);
        name->setObjectName(QStringLiteral("foundTvName"));
        name->setToolTip(whole);
        name->setAccessibleName(whole);
        r->addWidget(name);
        r->addWidget(label(tv.adbAddress(), 11, QFont::Normal, Color::dim, line, Design::monospaced));
        auto *port = label(statusOf(tv), 11, QFont::Normal, tv.debugging || !tv.pairingAddress.isEmpty() ? Color::green : Color::orange, line);
        port->setObjectName(QStringLiteral("foundTvPort"));
        r->addWidget(port);
        r->addStretch();
        auto *use = new Button(ButtonStyle::chip, QStringLiteral("连接这台"), {}, line);
        use->setObjectName(QStringLiteral("connectFound"));
        use->setAccessibleName(QStringLiteral("连接 ") + whole);
        use->setToolTip(whole);
        if (tv.pairingAddress.isEmpty()) {
            QObject::connect(use, &QAbstractButton::clicked, this, [this, tv] { model_->link().connectTo(tv); });
        } else {
            // Its pairing screen is open: the code it shows is the way in.
            use->setText(QStringLiteral("用配对码连"));
            use->setAccessibleName(QStringLiteral("用配对码连 ") + whole);
            QObject::connect(use, &QAbstractButton::clicked, this, [this, at = tv.pairingAddress] {
                model_->set(&ModelState::pairAddress, at);
                model_->set(&ModelState::pairNote, QStringLiteral("填上电视显示的 6 位配对码，点「配对」。"));
            });
        }
        r->addWidget(use);
        rows_->addWidget(line);
    }
}
