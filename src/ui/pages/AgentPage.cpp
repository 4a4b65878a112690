#include "AgentPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "models/HelperModel.h"
#include "ui/Activity.h"
#include "ui/Icons.h"
#include "ui/Kit.h"

using namespace Kit;

namespace {

const char *const kSuggestions[] = {"把电视广告去掉", "装个翻页时钟", "改成乘法口诀，每次 10 题", "电视现在什么情况"};

QWidget *bubble(const AgentMsg &message, QWidget *parent)
{
    const bool user = message.role == QLatin1String("user");
    const bool result = message.role == QLatin1String("result");
    // A result line is coloured by what happened, not by its words.
    const bool failed = result && message.failed;
    const QColor tone = failed ? Color::red : Color::green;
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = label(message.text, result ? 11.5 : 13, QFont::Normal,
                       user ? QColor(Qt::white) : result ? tone : Color::text, row);
    text->setObjectName(QStringLiteral("bubble-") + message.role);
    text->setProperty("failed", failed);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QColor fill = user ? withAlpha(Color::accent, 0.85) : result ? withAlpha(tone, 0.12) : QColor(0, 0, 0, 14);
    text->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 12px; padding: 9px 12px;")
                            .arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alphaF()));
    // Short messages take their own width and never wrap; longer ones wrap
    // at a readable width.
    constexpr int kWidest = 520;
    constexpr int kPadding = 2 * 12;
    const int natural = QFontMetrics(text->font()).boundingRect(QRect(0, 0, 100000, 100000), 0, message.text).width();
    if (natural + kPadding + 2 <= kWidest) {
        text->setFixedWidth(natural + kPadding + 2);
    } else {
        text->setWordWrap(true);
        text->setFixedWidth(kWidest);
    }
    if (user) {
        layout->addSpacing(40);
        layout->addStretch();
        layout->addWidget(text);
    } else {
        layout->addWidget(text);
        layout->addStretch();
        layout->addSpacing(40);
    }
    return row;
}

// The busy line while the agent acts: 「正在开启广告拦截…」 from the action's
// name; an action the service names only by its id reads as the TV being worked on.
QString doingText(const QString &hint)
{
    if (hint.isEmpty())
        return QStringLiteral("思考中…");
    const QString action = Activity::agentAction(hint);
    return action.isEmpty() ? QStringLiteral("助手正在操作电视…") : QStringLiteral("正在") + action + QStringLiteral("…");
}

}

AgentPage::AgentPage(HelperModel *model, QWidget *parent)
    : Page(model, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setObjectName(QStringLiteral("chatScroll"));
    // Follow the newest message until the parent scrolls away from the end.
    QScrollBar *bar = scroll_->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (followNewest_)
            bar->setValue(max);
    });
    QObject::connect(bar, &QAbstractSlider::actionTriggered, this,
                     [this, bar] { followNewest_ = bar->sliderPosition() >= bar->maximum(); });
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: white; border: 1px solid rgba(0,0,0,15); border-radius: 14px; }"));
    auto *panel = new QWidget;
    panel->setStyleSheet(QStringLiteral("background: white;"));
    chat_ = new QVBoxLayout(panel);
    chat_->setContentsMargins(14, 14, 14, 14);
    chat_->setSpacing(10);

    welcome_ = new QWidget(panel);
    auto *welcomeColumn = new QVBoxLayout(welcome_);
    welcomeColumn->setContentsMargins(4, 4, 4, 4);
    welcomeColumn->setSpacing(8);
    auto *hello = new QHBoxLayout;
    hello->setSpacing(6);
    auto *sparkles = new QLabel(welcome_);
    sparkles->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), Color::accent, 16, devicePixelRatioF()));
    hello->addWidget(sparkles);
    hello->addWidget(label(QStringLiteral("我是电视 Agent"), 15, QFont::DemiBold, Color::ink, welcome_));
    hello->addStretch();
    welcomeColumn->addLayout(hello);
    auto *intro = label(QStringLiteral("你用一句话说想干嘛，我来操作电视：装应用、去广告、换题目、放音乐、查状态。"), 12,
                        QFont::Normal, Color::dim, welcome_);
    intro->setWordWrap(true);
    welcomeColumn->addWidget(intro);
    welcomeStatus_ = label(QString(), 10.5, QFont::Normal, withAlpha(Color::dim, 0.8), welcome_);
    welcomeStatus_->setObjectName(QStringLiteral("welcomeStatus"));
    welcomeColumn->addWidget(welcomeStatus_);
    chat_->addWidget(welcome_);

    busyLine_ = new BusyLine(panel);
    busyLine_->setContentsMargins(12, 0, 12, 0);
    busyLine_->textLabel()->setObjectName(QStringLiteral("busyText"));
    chat_->addWidget(busyLine_);
    chat_->addStretch();
    scroll_->setWidget(panel);
    column->addWidget(scroll_, 1);

    auto *suggestions = new QHBoxLayout;
    suggestions->setSpacing(7);
    for (const char *sentence : kSuggestions) {
        auto *chip = new Button(ButtonStyle::chip, QString::fromUtf8(sentence), {}, this);
        QObject::connect(chip, &QAbstractButton::clicked, this,
                         [this, sentence] { model_->agent().send(QString::fromUtf8(sentence)); });
        suggestions->addWidget(chip);
        chips_.append(chip);
    }
    suggestions->addStretch();
    column->addLayout(suggestions);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("agentInput"));
    input_->setPlaceholderText(QStringLiteral("跟电视说句话，比如「把广告去掉」"));
    input_->setAccessibleName(QStringLiteral("跟电视说的话"));
    input_->setFont(Kit::font(13));
    input_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: rgba(0,0,0,10); border: 1px solid rgba(0,0,0,20); "
                                         "border-radius: 10px; padding: 9px 12px; }").arg(Color::text.name())
                          + focusRingStyle(QStringLiteral("QLineEdit"), 10, QStringLiteral("8px 11px")));
    // Every change counts, typed or not (input methods, voice input, assistive tools).
    QObject::connect(input_, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t != state().agentInput)
            model_->set(&ModelState::agentInput, t);
    });
    QObject::connect(input_, &QLineEdit::returnPressed, this, [this] { model_->agent().send(); });
    send_ = new Button(ButtonStyle::primary, QStringLiteral("发送"), QStringLiteral("paperplane.fill"), this);
    send_->setObjectName(QStringLiteral("sendButton"));
    send_->setFixedWidth(96);
    QObject::connect(send_, &QAbstractButton::clicked, this, [this] { model_->agent().send(); });
    inputRow->addWidget(input_, 1);
    inputRow->addWidget(send_);
    column->addLayout(inputRow);

    rebuildChat();
    refreshAll();
}

void AgentPage::rebuildChat()
{
    // Rows between the welcome block and the busy row are the messages.
    while (chat_->count() > 3) {
        QLayoutItem *item = chat_->takeAt(1);
        delete item->widget();
        delete item;
    }
    int at = 1;
    for (const AgentMsg &message : state().agentMessages)
        chat_->insertWidget(at++, bubble(message, chat_->parentWidget()));
    welcome_->setVisible(state().agentMessages.isEmpty());
    // The newest message is shown whole once the layout has made room for it.
    followNewest_ = !state().agentMessages.isEmpty();
    if (followNewest_)
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
}

void AgentPage::refresh(Field field)
{
    if (field == Field::agentMessages)
        rebuildChat();
    const ModelState &s = state();
    if (!s.waitingForAllow.isEmpty()) {
        welcomeStatus_->setText(QStringLiteral("正在等电视上的「允许」：用遥控器选「允许」"));
    } else if (!TvWords::connected(s)) {
        welcomeStatus_->setText(QStringLiteral("电视未连接"));
    } else {
        const QString brevant = s.installedVersion.isPresent() ? QStringLiteral("Brevant ") + s.installedVersion.version
                                : TvWords::brevantMissing(s)  ? QStringLiteral("还没装 Brevant")
                                                              : QStringLiteral("Brevant 未检测");
        welcomeStatus_->setText(QStringLiteral("已连接 ") + (s.deviceName.isEmpty() ? *s.deviceSerial : s.deviceName)
                                + QStringLiteral("  ·  ") + brevant);
    }
    busyLine_->showText(s.agentBusy ? doingText(s.agentActionHint) : QString());
    for (QWidget *chip : chips_)
        chip->setEnabled(!s.agentBusy);
    if (input_->text() != s.agentInput)
        input_->setText(s.agentInput);
    send_->setBusy(s.agentBusy);
    send_->setEnabled(!s.agentBusy && !TextUtil::trimBlanks(s.agentInput).isEmpty());
}
