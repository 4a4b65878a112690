#include "StorePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "models/HelperModel.h"
#include "ui/Icons.h"
#include "ui/Kit.h"

using namespace Kit;

// One store card; what it shows and does is worked out from the model on every refresh.
class StoreCard : public Card {
public:
    struct Look {
        QString status;
        bool installed;
        QString primary;
        QString secondary;
        bool primaryNeedsBrevant = false;
        bool secondaryNeedsBrevant = false;
        bool secondaryNeedsTv = true; // false for a button that only opens a page
    };
    using LookOf = std::function<Look(const ModelState &)>;
    using Action = std::function<void(HelperModel *)>;

    StoreCard(HelperModel *model, const QString &name, const QString &symbol, const QColor &tint, const QString &desc,
              Tab openTab, LookOf look, Action primary, Action secondary, QWidget *parent)
        : Card(parent), model_(model), look_(std::move(look))
    {
        setObjectName(QStringLiteral("storeCard-") + name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        auto *top = new QHBoxLayout;
        top->setSpacing(9);
        top->addWidget(new SymbolBadge(symbol, tint, 36, 15, SymbolBadge::Shape::rounded, this));
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(label(name, 14, QFont::DemiBold, Color::ink, this));
        status_ = label(QString(), 10, QFont::Normal, Color::dim, this);
        status_->setObjectName(QStringLiteral("status"));
        names->addWidget(status_);
        top->addLayout(names);
        top->addStretch();
        auto *corner = new Button(ButtonStyle::chip, {}, QStringLiteral("arrow.up.right.square"), this);
        corner->setObjectName(QStringLiteral("corner"));
        corner->setAccessibleName(QStringLiteral("打开") + name + QStringLiteral("的页面"));
        corner->setToolTip(corner->accessibleName());
        corner->setStyleSheet({});
        QObject::connect(corner, &QAbstractButton::clicked, this, [this, openTab] { model_->set(&ModelState::tab, openTab); });
        top->addWidget(corner);
        column->addLayout(top);
        auto *description = label(desc, 11, QFont::Normal, Color::dim, this);
        description->setWordWrap(true);
        column->addWidget(description);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        primary_ = new Button(ButtonStyle::ghost, QString(), {}, this);
        primary_->setObjectName(QStringLiteral("primary"));
        secondary_ = new Button(ButtonStyle::ghost, QString(), {}, this);
        secondary_->setObjectName(QStringLiteral("secondary"));
        QObject::connect(primary_, &QAbstractButton::clicked, this, [this, primary] { primary(model_); });
        QObject::connect(secondary_, &QAbstractButton::clicked, this, [this, secondary] {
            if (secondary)
                secondary(model_);
        });
        buttons->addWidget(primary_);
        buttons->addWidget(secondary_);
        column->addLayout(buttons);
        note_ = new BrevantNote(model_, BrevantNote::Offer::none, this);
        column->addWidget(note_);
        column->addStretch();
    }

    void refresh()
    {
        const ModelState &s = model_->state();
        const bool tv = TvWords::connected(s);
        const bool missing = TvWords::brevantMissing(s);
        const Look look = look_(s);
        // With no TV nothing read before stands for it.
        status_->setText(tv ? look.status : TvWords::notConnected);
        setLabelColor(status_, tv && look.installed ? Color::green : Color::dim);
        primary_->setText(look.primary);
        secondary_->setText(look.secondary);
        primary_->setEnabled(tv && !(missing && look.primaryNeedsBrevant));
        secondary_->setEnabled((tv || !look.secondaryNeedsTv) && !(missing && look.secondaryNeedsBrevant));
        primary_->setToolTip(missing && look.primaryNeedsBrevant ? TvWords::needsBrevant : QString());
        secondary_->setToolTip(missing && look.secondaryNeedsBrevant ? TvWords::needsBrevant : QString());
        note_->refresh(s);
        // The header says 先连接电视 for every card; a card says only what Brevant's absence stops.
        note_->setVisible(missing && (look.primaryNeedsBrevant || look.secondaryNeedsBrevant));
    }

private:
    HelperModel *model_;
    LookOf look_;
    QLabel *status_;
    Button *primary_;
    Button *secondary_;
    BrevantNote *note_;
};

StorePage::StorePage(HelperModel *model, QWidget *parent)
    : Page(model, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header_ = label(QString(), 11.5, QFont::Normal, Color::dim, this);
    header_->setObjectName(QStringLiteral("storeHeader"));
    header->addWidget(header_);
    header->addStretch();
    auto *refresh = new Button(ButtonStyle::chip, QStringLiteral("刷新"), {}, this);
    refresh_ = refresh;
    refresh->setObjectName(QStringLiteral("storeRefresh"));
    QObject::connect(refresh, &QAbstractButton::clicked, this, [this] { model_->tv().refreshAll(); });
    header->addWidget(refresh);
    column->addLayout(header);

    cards_ = {
        new StoreCard(
            model_, QStringLiteral("Brevant"), QStringLiteral("book.closed.fill"), Color::accent,
            QStringLiteral("做对题才能看电视，家长密码 5293。"), Tab::study,
            [](const ModelState &s) {
                const bool installed = s.installedVersion.isPresent();
                return StoreCard::Look{installed ? QStringLiteral("已安装 ") + s.installedVersion.version + StateRules::brevantHomeNote(s)
                                                 : s.installedVersion.shown(),
                                       StateRules::brevantGuards(s), QStringLiteral("安装 / 更新"), QStringLiteral("打开"), false, true};
            },
            [](HelperModel *m) { m->tv().run(TvAction::installAndSetUpStudy); }, [](HelperModel *m) { m->tv().run(TvAction::launchStudy); }, this),
        new StoreCard(
            model_, QStringLiteral("翻页时钟"), QStringLiteral("clock.fill"), Color::orange,
            QStringLiteral("Ticara 风格大数字时钟，悬浮显示不影响音乐。"), Tab::screensaver,
            [](const ModelState &s) {
                const bool missing = s.ticaraVersion.isAbsent();
                const bool known = s.ticaraVersion.isPresent();
                return StoreCard::Look{known ? QStringLiteral("已安装 ") + s.ticaraVersion.version : s.ticaraVersion.shown(), known,
                                       missing                                           ? QStringLiteral("安装")
                                       : TvWords::connected(s) && s.clockOverlayRunning ? QStringLiteral("关闭时钟")
                                                                                         : QStringLiteral("显示时钟"),
                                       QStringLiteral("设置")};
            },
            [](HelperModel *m) {
                // Decided at the click, from what the label shows now.
                if (m->state().ticaraVersion.isAbsent())
                    m->tv().run(TvAction::clockInstall);
                else if (m->state().clockOverlayRunning)
                    m->tv().run(TvAction::clockHide);
                else
                    m->tv().run(TvAction::clockShow);
            },
            [](HelperModel *m) { m->tv().order(clockOrder(TvAction::clockAsScreensaver)); }, this),
        new StoreCard(
            model_, QStringLiteral("电视音乐"), QStringLiteral("music.note.list"), Color::green,
            QStringLiteral("把电脑里的歌推到电视上循环播放。"), Tab::music,
            [](const ModelState &s) {
                return StoreCard::Look{s.musicTracks.isEmpty() ? QStringLiteral("电视上还没有歌")
                                                               : QString::number(s.musicTracks.size()) + QStringLiteral(" 首"),
                                       !s.musicTracks.isEmpty(), QStringLiteral("播放"), QStringLiteral("添加音乐"), true, true};
            },
            [](HelperModel *m) { m->tv().run(TvAction::musicPlay); }, [](HelperModel *m) { m->tv().chooseAndPushMusic(); }, this),
        new StoreCard(
            model_, QStringLiteral("去广告"), QStringLiteral("shield.lefthalf.filled"), Color::accent,
            QStringLiteral("换私人 DNS 拦广告域名，免 root 长期有效。"), Tab::ads,
            [](const ModelState &s) {
                const bool on = TvWords::connected(s) && StateRules::isAdBlockOn(s);
                return StoreCard::Look{on ? QStringLiteral("已开启") : QStringLiteral("未开启"), on,
                                       on ? QStringLiteral("关闭") : QStringLiteral("开启"), QStringLiteral("详情"),
                                       false, false, false};
            },
            [](HelperModel *m) {
                if (StateRules::isAdBlockOn(m->state()))
                    m->tv().run(TvAction::adBlockOff);
                else
                    m->tv().run(TvAction::adBlockOn);
            },
            // "详情" opens the ads page, like the corner button.
            [](HelperModel *m) { m->set(&ModelState::tab, Tab::ads); }, this),
    };
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    for (int i = 0; i < cards_.size(); ++i)
        grid->addWidget(cards_[i], i / 2, i % 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    column->addStretch();
    refreshAll();
}

namespace {
// "还剩 20.1 GB", "还剩 684 MB": the room left for apps on the TV.
QString roomLeft(qint64 kilobytes)
{
    const double gigabytes = double(kilobytes) / (1024.0 * 1024.0);
    if (gigabytes >= 1)
        return QStringLiteral("还剩 ") + QString::number(gigabytes, 'f', 1) + QStringLiteral(" GB");
    return QStringLiteral("还剩 ") + QString::number(qMax<qint64>(0, kilobytes / 1024)) + QStringLiteral(" MB");
}
}

void StorePage::refresh(Field)
{
    const bool tv = TvWords::connected(state());
    const std::optional<qint64> room = state().freeStorageKb;
    header_->setText(!tv    ? QStringLiteral("先连接电视，连上后可以一键装应用")
                     : room ? QStringLiteral("装到这台电视上的应用 · 电视存储") + roomLeft(*room)
                            : QStringLiteral("装到这台电视上的应用"));
    refresh_->setEnabled(tv);
    for (StoreCard *card : cards_)
        card->refresh();
}
