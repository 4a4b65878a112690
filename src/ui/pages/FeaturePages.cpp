#include "FeaturePages.h"

#include "tvlink/TvContract.h"
#include "tvlink/TvReadings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/HelperModel.h"
#include "ui/Icons.h"
#include "ui/Kit.h"

using namespace Kit;

namespace {

QVBoxLayout *pageColumn(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(12);
    return column;
}

QVBoxLayout *cardColumn(Card *card, int spacing)
{
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout *row(int spacing)
{
    auto *r = new QHBoxLayout;
    r->setSpacing(spacing);
    return r;
}

Button *button(ButtonStyle style, const QString &text, const char *name, QWidget *parent, const QString &symbol = {})
{
    auto *b = new Button(style, text, symbol, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

bool isQuizScreensaverOn(const ModelState &s)
{
    return s.screensaverOn && TvReadings::screensaverIs(s.screensaverComponents, QLatin1String(Tv::Brevant::studyDream));
}

}

AdsPage::AdsPage(HelperModel *model, QWidget *parent)
    : Page(model, parent)
{
    auto *column = pageColumn(this);
    auto *card = new Card(this);
    auto *inner = cardColumn(card, 14);
    auto *top = row(12);
    badge_ = new SymbolBadge(QStringLiteral("shield.slash"), Color::dim, 44, 18, SymbolBadge::Shape::circle, card);
    top->addWidget(badge_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = label(QString(), 16, QFont::DemiBold, Color::ink, card);
    title_->setObjectName(QStringLiteral("adTitle"));
    dns_ = label(QString(), 11.5, QFont::Normal, Color::dim, card, Design::monospaced);
    dns_->setObjectName(QStringLiteral("dnsLine"));
    texts->addWidget(title_);
    texts->addWidget(dns_);
    top->addLayout(texts);
    top->addStretch();
    android_ = label(QString(), 10, QFont::Normal, Color::dim, card);
    android_->setObjectName(QStringLiteral("androidLabel"));
    top->addWidget(android_);
    inner->addLayout(top);
    auto *buttons = row(8);
    enable_ = button(ButtonStyle::primary, QStringLiteral("开启广告拦截"), "enableAdBlock", card);
    disable_ = button(ButtonStyle::ghost, QStringLiteral("关闭 / 恢复"), "disableAdBlock", card);
    QObject::connect(enable_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::adBlockOn); });
    QObject::connect(disable_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::adBlockOff); });
    buttons->addWidget(enable_);
    buttons->addWidget(disable_);
    inner->addLayout(buttons);
    tvNote_ = new TvNote(card);
    inner->addWidget(tvNote_);
    column->addWidget(card);
    column->addWidget(infoCard(QStringLiteral("它是怎么拦广告的"),
                               {QStringLiteral("把电视的「私人 DNS」换成 AdGuard 的广告拦截 DNS，广告域名直接解析失败。"),
                                QStringLiteral("免 root、免装 App，一次设置长期有效，电视重启也不会掉。"),
                                QStringLiteral("正常看视频不受影响；视频里自带的那段广告（如 YouTube）拦不住。"),
                                QStringLiteral("部分厂商的开屏广告写在系统里，可能还会出现；拦不干净可以关掉恢复。"),
                                QStringLiteral("需要电视是 Android 9 及以上（2019 年后的电视基本都满足）。")},
                               this));
    column->addStretch();
    refreshAll();
}

void AdsPage::refresh(Field)
{
    const ModelState &s = state();
    const bool tv = TvWords::connected(s);
    const bool privateDns = tv && s.dnsMode == QStringLiteral("hostname");
    const bool on = tv && StateRules::isAdBlockOn(s);
    badge_->setLook(privateDns ? QStringLiteral("shield.checkered") : QStringLiteral("shield.slash"),
                    privateDns ? Color::green : Color::dim);
    title_->setText(!tv ? TvWords::notConnected : on ? QStringLiteral("广告拦截已开启") : QStringLiteral("广告拦截未开启"));
    setLabelColor(title_, tv ? Color::ink : Color::dim);
    dns_->setText(!tv                     ? QStringLiteral("连上电视后显示它的 DNS")
                  : s.dnsSpecifier.isEmpty() ? QStringLiteral("DNS：系统默认")
                                             : QStringLiteral("DNS：") + s.dnsSpecifier);
    android_->setText(tv ? StateRules::androidVersionText(s) : QString());
    const bool usable = tv && !s.adBusy;
    enable_->setEnabled(usable);
    disable_->setEnabled(usable);
    enable_->setBusy(s.adBusy);
    tvNote_->refresh(s);
}

ScreensaverPage::ScreensaverPage(HelperModel *model, QWidget *parent)
    : Page(model, parent)
{
    auto *column = pageColumn(this);
    active_ = label(QString(), 12, QFont::Medium, Color::text, this);
    active_->setObjectName(QStringLiteral("activeScreensaver"));
    column->addWidget(active_);
    auto *cards = row(12);

    auto *quiz = new Card(this);
    auto *quizColumn = cardColumn(quiz, 12);
    auto *quizTop = row(9);
    quizTop->addWidget(new SymbolBadge(QStringLiteral("moon.stars.fill"), Color::accent, 34, 14, SymbolBadge::Shape::circle, quiz));
    auto *quizNames = new QVBoxLayout;
    quizNames->setSpacing(1);
    quizNames->addWidget(label(QStringLiteral("做题屏保"), 14, QFont::DemiBold, Color::ink, quiz));
    quizStatus_ = label(QString(), 10.5, QFont::Normal, Color::dim, quiz);
    quizStatus_->setObjectName(QStringLiteral("quizStatus"));
    quizNames->addWidget(quizStatus_);
    quizTop->addLayout(quizNames);
    quizTop->addStretch();
    quizColumn->addLayout(quizTop);
    auto *quizText = label(QStringLiteral("电视闲置后出数学题，做对才能退出。题数跟家长设置一致。"), 11, QFont::Normal, Color::dim, quiz);
    quizText->setWordWrap(true);
    quizColumn->addWidget(quizText);
    auto *quizButtons = row(8);
    enable_ = button(ButtonStyle::ghost, QStringLiteral("开启"), "enableScreensaver", quiz);
    disable_ = button(ButtonStyle::ghost, QStringLiteral("关闭"), "disableScreensaver", quiz);
    QObject::connect(enable_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::quizScreensaverOn); });
    QObject::connect(disable_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::quizScreensaverOff); });
    quizButtons->addWidget(enable_);
    quizButtons->addWidget(disable_);
    quizColumn->addLayout(quizButtons);
    quizNote_ = new BrevantNote(model_, BrevantNote::Offer::install, quiz);
    quizColumn->addWidget(quizNote_);
    quizColumn->addStretch();

    auto *clock = new Card(this);
    auto *clockColumn = cardColumn(clock, 12);
    auto *clockTop = row(9);
    clockTop->addWidget(new SymbolBadge(QStringLiteral("clock.fill"), Color::orange, 34, 14, SymbolBadge::Shape::circle, clock));
    auto *clockNames = new QVBoxLayout;
    clockNames->setSpacing(1);
    clockNames->addWidget(label(QStringLiteral("翻页时钟"), 14, QFont::DemiBold, Color::ink, clock));
    clockStatus_ = label(QString(), 10.5, QFont::Normal, Color::dim, clock);
    clockStatus_->setObjectName(QStringLiteral("clockStatus"));
    clockNames->addWidget(clockStatus_);
    clockTop->addLayout(clockNames);
    clockTop->addStretch();
    clockColumn->addLayout(clockTop);
    auto *clockText = label(QStringLiteral("Ticara 风格大数字时钟。悬浮显示时不影响音乐播放，TCL 电视推荐这种。"), 11,
                            QFont::Normal, Color::dim, clock);
    clockText->setWordWrap(true);
    clockColumn->addWidget(clockText);
    installClock_ = button(ButtonStyle::primary, QStringLiteral("安装翻页时钟"), "installClock", clock,
                           QStringLiteral("arrow.down.circle.fill"));
    clockButton_ = button(ButtonStyle::primary, QString(), "clockButton", clock);
    clockDream_ = button(ButtonStyle::ghost, QStringLiteral("设成系统屏保"), "clockDream", clock);
    QObject::connect(installClock_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::clockInstall); });
    QObject::connect(clockButton_, &QAbstractButton::clicked, this, [this] {
        if (model_->state().clockOverlayRunning)
            model_->tv().run(TvAction::clockHide);
        else
            model_->tv().run(TvAction::clockShow);
    });
    // Without the clock on the TV it is installed first.
    QObject::connect(clockDream_, &QAbstractButton::clicked, this,
                     [this] { model_->tv().order(clockOrder(TvAction::clockAsScreensaver)); });
    clockColumn->addWidget(installClock_);
    clockColumn->addWidget(clockButton_);
    clockColumn->addWidget(clockDream_);
    clockTvNote_ = new TvNote(clock);
    clockColumn->addWidget(clockTvNote_);
    clockColumn->addStretch();

    cards->addWidget(quiz, 1);
    cards->addWidget(clock, 1);
    column->addLayout(cards);
    column->addWidget(infoCard(QStringLiteral("两种屏保怎么选"),
                               {QStringLiteral("做题屏保：电视闲置时出一道数学题，做对目标题数才退出。适合已经在用「Brevant」的家庭。"),
                                QStringLiteral("翻页时钟：Ticara 风格的大数字时钟，黑底护眼。可以悬浮在电视上，一边放音乐一边看时间。"),
                                QStringLiteral("两种都装也不冲突：随时切换，谁的开关开着用谁。")},
                               this));
    column->addStretch();
    refreshAll();
}

void ScreensaverPage::refresh(Field)
{
    const ModelState &s = state();
    const bool tv = TvWords::connected(s);
    // The quiz is Brevant's own screensaver: without Brevant the setting is left pointing at nothing.
    const bool missing = TvWords::brevantMissing(s);
    const bool quizOn = tv && isQuizScreensaverOn(s);
    active_->setText(tv ? QStringLiteral("电视现在的屏保：") + StateRules::activeScreensaver(s)
                              + (quizOn && missing ? QStringLiteral("（Brevant 不在，已失效）") : QString())
                        : QString());
    active_->setVisible(tv);
    quizStatus_->setText(!tv              ? TvWords::notConnected
                         : quizOn && missing ? QStringLiteral("已失效")
                         : quizOn          ? QStringLiteral("已开启")
                                           : QStringLiteral("未开启"));
    setLabelColor(quizStatus_, quizOn && missing ? Color::orange : quizOn ? Color::green : Color::dim);
    // Turning a screensaver off needs no Brevant.
    enable_->setEnabled(tv && !s.screensaverBusy && !missing);
    enable_->setToolTip(missing ? TvWords::needsBrevant : QString());
    disable_->setEnabled(tv && !s.screensaverBusy);
    enable_->setBusy(s.screensaverBusy);
    quizNote_->refresh(s);

    // Not read yet counts as there: the parent is offered to show it, not to install it again.
    const bool installed = !s.ticaraVersion.isAbsent();
    clockStatus_->setText(!tv                           ? TvWords::notConnected
                          : s.ticaraVersion.isPresent() ? QStringLiteral("已安装 ") + s.ticaraVersion.version
                                                        : s.ticaraVersion.shown());
    setLabelColor(clockStatus_, tv && s.ticaraVersion.isPresent() ? Color::green : Color::dim);
    installClock_->setVisible(!installed);
    clockButton_->setVisible(installed);
    clockDream_->setText(installed ? QStringLiteral("设成系统屏保") : QStringLiteral("装好翻页时钟，再设成系统屏保"));
    installClock_->setEnabled(tv && !s.ticaraBusy);
    installClock_->setBusy(s.ticaraBusy);
    clockButton_->setText(s.clockOverlayRunning ? QStringLiteral("关闭时钟") : QStringLiteral("在电视上显示"));
    clockButton_->setSymbol(s.clockOverlayRunning ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
    clockButton_->setBusy(s.ticaraBusy);
    clockButton_->setEnabled(tv && !s.ticaraBusy);
    clockDream_->setEnabled(tv && !s.screensaverBusy);
    clockTvNote_->refresh(s);
}

MusicPage::MusicPage(HelperModel *model, QWidget *parent)
    : Page(model, parent)
{
    auto *column = pageColumn(this);
    auto *card = new Card(this);
    auto *inner = cardColumn(card, 12);
    auto *top = row(12);
    top->addWidget(new SymbolBadge(QStringLiteral("music.note"), Color::accent, 44, 18, SymbolBadge::Shape::circle, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = label(QString(), 16, QFont::DemiBold, Color::ink, card);
    title_->setObjectName(QStringLiteral("musicTitle"));
    texts->addWidget(title_);
    texts->addWidget(label(QStringLiteral("选电脑里的歌，推到电视上循环播放"), 11.5, QFont::Normal, Color::dim, card));
    top->addLayout(texts);
    top->addStretch();
    inner->addLayout(top);

    trackBox_ = new QWidget(card);
    trackBox_->setObjectName(QStringLiteral("trackBox"));
    trackBox_->setAttribute(Qt::WA_StyledBackground);
    trackBox_->setStyleSheet(QStringLiteral("#trackBox { background: rgb(248,250,253); border-radius: 8px; }"));
    tracks_ = new QVBoxLayout(trackBox_);
    tracks_->setContentsMargins(10, 10, 10, 10);
    tracks_->setSpacing(3);
    inner->addWidget(trackBox_);

    choose_ = button(ButtonStyle::primary, QStringLiteral("选择音乐并推送"), "chooseMusic", card, QStringLiteral("plus.circle.fill"));
    QObject::connect(choose_, &QAbstractButton::clicked, this, [this] { model_->tv().chooseAndPushMusic(); });
    inner->addWidget(choose_);
    auto *controls = row(8);
    play_ = button(ButtonStyle::ghost, QStringLiteral("播放"), "playMusic", card);
    stop_ = button(ButtonStyle::ghost, QStringLiteral("停止"), "stopMusic", card);
    clear_ = button(ButtonStyle::ghost, QStringLiteral("清空"), "clearMusic", card);
    QObject::connect(play_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::musicPlay); });
    QObject::connect(stop_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::musicStop); });
    QObject::connect(clear_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::musicClear); });
    controls->addWidget(play_);
    controls->addWidget(stop_);
    controls->addWidget(clear_);
    inner->addLayout(controls);
    note_ = new BrevantNote(model_, BrevantNote::Offer::install, card);
    inner->addWidget(note_);
    busyLine_ = new BusyLine(card);
    inner->addWidget(busyLine_);
    column->addWidget(card);
    column->addWidget(infoCard(QStringLiteral("说明"),
                               {QStringLiteral("支持 mp3 / wav / m4a / ogg / flac，推到电视后会按顺序循环播放。"),
                                QStringLiteral("电视端用遥控器操作：OK 播放/暂停，左右切上一首/下一首，返回键退出。"),
                                QStringLiteral("音乐存在电视上（App 的私有目录），不用每次重新推。"),
                                QStringLiteral("没有推过歌时，电视上会播 App 自带的一段轻音乐。")},
                               this));
    column->addStretch();
    refreshAll();
}

void MusicPage::refresh(Field field)
{
    const ModelState &s = state();
    const bool tv = TvWords::connected(s);
    title_->setText(!tv                      ? TvWords::notConnected
                    : s.musicTracks.isEmpty() ? QStringLiteral("电视上还没有音乐")
                                              : QStringLiteral("电视上有 ") + QString::number(s.musicTracks.size()) + QStringLiteral(" 首"));
    setLabelColor(title_, tv ? Color::ink : Color::dim);
    if (field == Field::musicTracks || field == Field::tab) {
        while (QLayoutItem *item = tracks_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        constexpr int kShown = 8;
        for (const QString &name : s.musicTracks.mid(0, kShown)) {
            auto *line = new QWidget(trackBox_);
            auto *r = new QHBoxLayout(line);
            r->setContentsMargins(0, 0, 0, 0);
            r->setSpacing(6);
            auto *note = new QLabel(line);
            note->setPixmap(Icons::pixmap(QStringLiteral("music.note"), Color::dim, 9, devicePixelRatioF()));
            auto *text = label(QString(), 11, QFont::Normal, withAlpha(Color::text, 0.85), line, Design::monospaced);
            text->setObjectName(QStringLiteral("track"));
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // long names are cut, not the page
            text->setText(QFontMetrics(text->font()).elidedText(name, Qt::ElideRight, 560));
            text->setToolTip(QStringLiteral("<p style=\"white-space:pre\">") + name.toHtmlEscaped() + QStringLiteral("</p>"));
            r->addWidget(note);
            r->addWidget(text, 1);
            tracks_->addWidget(line);
        }
        if (s.musicTracks.size() > kShown) {
            auto *more = label(QStringLiteral("…还有 ") + QString::number(s.musicTracks.size() - kShown) + QStringLiteral(" 首"), 10,
                               QFont::Normal, Color::dim, trackBox_);
            more->setObjectName(QStringLiteral("moreTracks"));
            tracks_->addWidget(more);
        }
    }
    trackBox_->setVisible(tv && !s.musicTracks.isEmpty());
    // The music is copied into Brevant's folder and played by its player.
    const bool usable = tv && !TvWords::brevantMissing(s);
    choose_->setEnabled(usable && !s.musicBusy);
    choose_->setBusy(s.musicBusy);
    // With no songs pushed, Brevant plays its own music: 播放 works then too.
    play_->setEnabled(usable && !s.musicBusy);
    stop_->setEnabled(usable);
    clear_->setEnabled(usable && !s.musicTracks.isEmpty() && !s.musicBusy);
    for (Button *b : {choose_, play_, stop_, clear_})
        b->setToolTip(TvWords::brevantMissing(s) ? TvWords::needsBrevant : QString());
    note_->refresh(s);
    busyLine_->showText(s.busyMessage);
}
