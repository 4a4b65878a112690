#include "StudyPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QGridLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "models/HelperModel.h"
#include "ui/Icons.h"
#include "ui/Kit.h"

using namespace Kit;

namespace {
const char *const kLetters[] = {"A", "B", "C", "D"};

QString fieldStyle(int radius, int vertical, int horizontal, double fill)
{
    return QStringLiteral("color: %1; background: rgba(0,0,0,%2); border: 1px solid rgba(0,0,0,20); border-radius: %3px; "
                          "padding: %4px %5px;")
        .arg(Color::text.name())
        .arg(fill)
        .arg(radius)
        .arg(vertical)
        .arg(horizontal);
}
}

const QList<StudyPage::Preset> &StudyPage::presets()
{
    static const QList<Preset> all{
        {"100 以内加减法", "把题目改成 100 以内加减法，每次 8 题，看 20 分钟"},
        {"乘法口诀", "改成乘法口诀（2-9 的乘法），题目多一点，每次 10 题"},
        {"英语单词", "改成三年级英语单词：看中文选英文，每次 8 题"},
        {"成语接龙", "改成成语接龙，难度适中"},
        {"看拼音选汉字", "改成一年级语文看拼音选汉字，每次 6 题，看 15 分钟"},
        {"两位数乘法", "改成两位数乘一位数的竖式口算"},
    };
    return all;
}

const QStringList &StudyPage::models()
{
    static const QStringList all{"deepseek-chat", "deepseek-reasoner", "glm-4-flash", "kimi-latest"};
    return all;
}

StudyPage::StudyPage(HelperModel *model, QWidget *parent)
    : Page(model, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 2); // both columns fit the smallest window, 960×720
    row->setSpacing(12);
    auto *left = new QWidget(this);
    left->setFixedWidth(330);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(12);
    leftColumn->addWidget(buildInstallCard());
    // How to reach the TV the first time is the guide's (第一次用 in the sidebar), said once.
    leftColumn->addStretch();
    row->addWidget(left, 0, Qt::AlignTop);
    row->addWidget(buildAiCard(), 1);
    refreshAll();
}

QWidget *StudyPage::buildInstallCard()
{
    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(9);
    column->addWidget(sectionTitle(QStringLiteral("装到电视"), QStringLiteral("square.and.arrow.down.fill"), card));
    auto *versions = new QVBoxLayout;
    versions->setSpacing(6);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(label(QStringLiteral("电视上的版本"), 12, QFont::Normal, Color::dim, card));
    versionRow->addStretch();
    tvVersion_ = label(QString(), 12, QFont::DemiBold, Color::dim, card, Design::monospaced);
    tvVersion_->setObjectName(QStringLiteral("tvVersion"));
    versionRow->addWidget(tvVersion_);
    versions->addLayout(versionRow);
    auto *packageRow = new QHBoxLayout;
    packageRow->addWidget(label(QStringLiteral("安装包版本"), 12, QFont::Normal, Color::dim, card));
    packageRow->addStretch();
    packageRow->addWidget(label(QStringLiteral("Brevant 6.2"), 12, QFont::DemiBold, Color::text, card, Design::monospaced));
    versions->addLayout(packageRow);
    column->addLayout(versions);

    install_ = new Button(ButtonStyle::primary, QStringLiteral("一键安装 / 更新"), QStringLiteral("arrow.down.app.fill"), card);
    install_->setObjectName(QStringLiteral("installButton"));
    QObject::connect(install_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::installAndSetUpStudy); });
    column->addWidget(install_);
    auto *pairs = new QVBoxLayout;
    pairs->setSpacing(8);
    column->addLayout(pairs);
    auto pair = [&](const QString &a, const char *aName, std::function<void()> aDo, const QString &b, const char *bName,
                    std::function<void()> bDo) {
        auto *r = new QHBoxLayout;
        r->setSpacing(8);
        auto *first = new Button(ButtonStyle::ghost, a, {}, card);
        first->setObjectName(QString::fromLatin1(aName));
        auto *second = new Button(ButtonStyle::ghost, b, {}, card);
        second->setObjectName(QString::fromLatin1(bName));
        QObject::connect(first, &QAbstractButton::clicked, this, aDo);
        QObject::connect(second, &QAbstractButton::clicked, this, bDo);
        r->addWidget(first);
        r->addWidget(second);
        pairs->addLayout(r);
        brevantButtons_ << first << second;
        return second;
    };
    pair(QStringLiteral("重新设置"), "applySetup", [this] { model_->tv().run(TvAction::setUpStudy); }, QStringLiteral("启动 App"), "launchApp",
         [this] { model_->tv().run(TvAction::launchStudy); });
    Button *uninstall = pair(QStringLiteral("恢复默认出题"), "clearRemoteConfig", [this] { model_->tv().run(TvAction::questionsReset); },
                             QStringLiteral("卸载"), "uninstall", [this] { model_->tv().run(TvAction::uninstallStudy); });
    uninstall->setLabelColor(withAlpha(Color::red, 0.85));
    // The TV's own settings from before the app changed them, while they are kept.
    restoreOriginals_ = new Button(ButtonStyle::ghost, QStringLiteral("恢复电视原来的设置"), {}, card);
    restoreOriginals_->setObjectName(QStringLiteral("restoreOriginals"));
    QObject::connect(restoreOriginals_, &QAbstractButton::clicked, this,
                     [this] { model_->tv().run(TvAction::restoreOriginals); });
    column->addWidget(restoreOriginals_);

    busyLine_ = new BusyLine(card);
    column->addWidget(busyLine_);
    installNote_ = new BrevantNote(model_, BrevantNote::Offer::none, card);
    column->addWidget(installNote_);
    auto *notes = new QVBoxLayout;
    notes->setSpacing(1);
    auto *note = label(QStringLiteral("一键安装 = 装 App + 设为电视桌面 + 关屏保 + 保持常亮。"), 10.5, QFont::Normal, Color::dim, card);
    note->setWordWrap(true);
    notes->addWidget(note);
    // Said while there is a Brevant on the TV to update.
    updateNote_ = label(QStringLiteral("换新版助手时直接再点一次即可覆盖安装。"), 10.5, QFont::Normal, Color::dim, card);
    updateNote_->setWordWrap(true);
    notes->addWidget(updateNote_);
    column->addLayout(notes);
    return card;
}

QWidget *StudyPage::buildAiCard()
{
    auto *card = new Card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(11);
    auto *heading = new QHBoxLayout;
    heading->addWidget(sectionTitle(QStringLiteral("AI 改题目"), QStringLiteral("wand.and.stars"), card));
    heading->addStretch();
    keyHint_ = label(QString(), 10, QFont::Normal, Color::dim, card);
    heading->addWidget(keyHint_);
    column->addLayout(heading);

    auto *keyRow = new QHBoxLayout;
    keyRow->setSpacing(7);
    key_ = new QLineEdit(card);
    key_->setObjectName(QStringLiteral("keyField"));
    key_->setAccessibleName(QStringLiteral("AI 的 Key"));
    key_->setEchoMode(QLineEdit::Password);
    key_->setPlaceholderText(model_->ai().trialKey().isEmpty() ? QStringLiteral("AI 的 Key") : QStringLiteral("AI 的 Key（留空用试用）"));
    key_->setFont(Kit::font(12, QFont::Normal, Design::monospaced));
    key_->setMinimumWidth(QFontMetrics(key_->font()).horizontalAdvance(key_->placeholderText()) + 24);
    key_->setStyleSheet(QStringLiteral("QLineEdit { ") + fieldStyle(7, 6, 9, 0.04) + QStringLiteral(" }")
                        + focusRingStyle(QStringLiteral("QLineEdit"), 7, QStringLiteral("5px 8px")));
    // Every change counts, typed or not (input methods, pasting, assistive tools).
    QObject::connect(key_, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t != state().apiKey)
            model_->set(&ModelState::apiKey, t);
    });
    model_picker_ = new QComboBox(card);
    model_picker_->setObjectName(QStringLiteral("modelPicker"));
    model_picker_->setFixedWidth(140);
    model_picker_->addItems(models());
    QObject::connect(model_picker_, &QComboBox::activated, this, [this](int index) {
        // Every change of the model is saved at once, as "保存" does.
        model_->set(&ModelState::aiModel, models().value(index));
        model_->ai().saveCredentials();
    });
    auto *save = new Button(ButtonStyle::chip, QStringLiteral("保存"), {}, card);
    save->setObjectName(QStringLiteral("saveKey"));
    QObject::connect(save, &QAbstractButton::clicked, this, [this] { model_->ai().saveCredentials(); });
    keyRow->addWidget(key_, 1);
    keyRow->addWidget(model_picker_);
    keyRow->addWidget(save);
    column->addLayout(keyRow);
    auto *explainer = label(QStringLiteral("Key 是 AI 服务给你的一串像密码的字符，填上才能出题；"
                                           "模型是让哪一个 AI 出题，用第一个就行。"),
                            10.5, QFont::Normal, Color::dim, card);
    explainer->setObjectName(QStringLiteral("keyExplainer"));
    explainer->setWordWrap(true);
    column->addWidget(explainer);

    request_ = new QPlainTextEdit(card);
    request_->setObjectName(QStringLiteral("requestEditor"));
    request_->setAccessibleName(QStringLiteral("想要的题目"));
    request_->setFixedHeight(78);
    request_->setTabChangesFocus(true); // Tab goes on to the next control, as everywhere else
    request_->setFont(Kit::font(12.5));
    request_->setStyleSheet(QStringLiteral("QPlainTextEdit { ") + fieldStyle(9, 8, 8, 0.035) + QStringLiteral(" }")
                            + focusRingStyle(QStringLiteral("QPlainTextEdit"), 9, QStringLiteral("7px 7px")));
    placeholder_ = label(QStringLiteral("用大白话写：改成什么题目、每次几道、能看多久…"), 12.5, QFont::Normal, Color::dim, request_);
    placeholder_->setObjectName(QStringLiteral("requestPlaceholder"));
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->move(13, 12);
    QObject::connect(request_, &QPlainTextEdit::textChanged, this, [this] {
        if (request_->toPlainText() != state().requestText)
            model_->set(&ModelState::requestText, request_->toPlainText());
    });
    column->addWidget(request_);

    // Every preset in sight: three to a row on the card's own background.
    auto *presetRow = new QWidget(card);
    presetRow->setObjectName(QStringLiteral("presetChips"));
    auto *presetLayout = new QGridLayout(presetRow);
    presetLayout->setContentsMargins(0, 0, 0, 0);
    presetLayout->setHorizontalSpacing(6);
    presetLayout->setVerticalSpacing(6);
    constexpr int kChipsPerRow = 3;
    int index = 0;
    for (const Preset &preset : presets()) {
        auto *chip = new Button(ButtonStyle::chip, QString::fromUtf8(preset.label), {}, presetRow);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(chip, &QAbstractButton::clicked, this,
                         [this, preset] { model_->set(&ModelState::requestText, QString::fromUtf8(preset.text)); });
        presetLayout->addWidget(chip, index / kChipsPerRow, index % kChipsPerRow);
        ++index;
    }
    column->addWidget(presetRow);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    generate_ = new Button(ButtonStyle::primary, QString(), QStringLiteral("sparkles"), card);
    generate_->setObjectName(QStringLiteral("generateButton"));
    push_ = new Button(ButtonStyle::ghost, QStringLiteral("推送到电视"), QStringLiteral("paperplane.fill"), card);
    push_->setObjectName(QStringLiteral("pushButton"));
    QObject::connect(generate_, &QAbstractButton::clicked, this, [this] { model_->ai().generate(); });
    QObject::connect(push_, &QAbstractButton::clicked, this, [this] { model_->tv().run(TvAction::questionsPush); });
    actions->addWidget(generate_);
    actions->addWidget(push_);
    pushNote_ = new BrevantNote(model_, BrevantNote::Offer::none, card);
    actions->addWidget(pushNote_);
    column->addLayout(actions);
    auto *divider = new QFrame(card);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,18);"));
    column->addWidget(divider);

    preview_ = new QStackedWidget(card);
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(7);
    emptyColumn->addStretch();
    auto *emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(Icons::pixmap(QStringLiteral("text.badge.checkmark"), withAlpha(Color::dim, 0.6), 24, devicePixelRatioF()));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(label(QStringLiteral("生成后这里会列出题目和答案"), 11.5, QFont::Normal, Color::dim, empty), 0, Qt::AlignHCenter);
    emptyColumn->addWidget(label(QStringLiteral("生成不会动电视；点「推送到电视」才生效"), 10, QFont::Normal, withAlpha(Color::dim, 0.7), empty),
                           0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    preview_->addWidget(empty);

    auto *filled = new QWidget;
    auto *filledColumn = new QVBoxLayout(filled);
    filledColumn->setContentsMargins(0, 0, 0, 0);
    filledColumn->setSpacing(7);
    auto *previewHeader = new QHBoxLayout;
    previewHeader->addWidget(label(QStringLiteral("预览"), 12, QFont::DemiBold, Color::text, filled));
    previewSummary_ = label(QString(), 10.5, QFont::Normal, Color::accent, filled);
    previewSummary_->setObjectName(QStringLiteral("previewSummary"));
    previewHeader->addWidget(previewSummary_);
    previewHeader->addStretch();
    previewPin_ = label(QString(), 10.5, QFont::Normal, Color::dim, filled);
    previewHeader->addWidget(previewPin_);
    filledColumn->addLayout(previewHeader);
    auto *questionScroll = new QScrollArea(filled);
    questionScroll->setFrameShape(QFrame::NoFrame);
    questionScroll->setWidgetResizable(true);
    auto *questionList = new QWidget;
    questions_ = new QVBoxLayout(questionList);
    questions_->setContentsMargins(0, 0, 4, 0);
    questions_->setSpacing(6);
    questionScroll->setWidget(questionList);
    filledColumn->addWidget(questionScroll, 1);
    preview_->addWidget(filled);
    preview_->setMinimumHeight(110); // the page fits the smallest window, 960×720
    column->addWidget(preview_, 1);
    return card;
}

void StudyPage::showPreview()
{
    const auto &generated = state().generated;
    preview_->setCurrentIndex(generated ? 1 : 0);
    while (QLayoutItem *item = questions_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!generated)
        return;
    previewSummary_->setText(generated->summary());
    previewPin_->setText(QStringLiteral("家长密码 ") + generated->pin);
    QWidget *list = questions_->parentWidget();
    for (qsizetype i = 0; i < generated->questions.size(); ++i) {
        const QuizItem &item = generated->questions.at(i);
        auto *rowWidget = new QWidget(list);
        auto *r = new QHBoxLayout(rowWidget);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(8);
        auto *number = label(QString::number(i + 1) + QStringLiteral("."), 11, QFont::Normal, Color::dim, rowWidget, Design::monospaced);
        number->setFixedWidth(20);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        r->addWidget(number, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *prompt = label(item.prompt, 12, QFont::Medium, Color::text, rowWidget);
        prompt->setWordWrap(true);
        texts->addWidget(prompt);
        auto *options = new QHBoxLayout;
        options->setSpacing(4);
        for (qsizetype o = 0; o < item.options.size() && o < 4; ++o) {
            const bool correct = o == item.answer;
            auto *option = label(QString::fromLatin1(kLetters[o]) + QLatin1Char(' ') + item.options.at(o), 10, QFont::Normal,
                                 correct ? Color::green : Color::dim, rowWidget, Design::monospaced);
            option->setObjectName(correct ? QStringLiteral("correctOption") : QStringLiteral("option"));
            option->setStyleSheet(correct ? QStringLiteral("background: rgba(18,160,107,0.14); border-radius: 3px; padding: 1px 4px;")
                                          : QStringLiteral("background: rgba(0,0,0,0.03); border-radius: 3px; padding: 1px 4px;"));
            options->addWidget(option);
        }
        options->addStretch();
        texts->addLayout(options);
        r->addLayout(texts, 1);
        questions_->addWidget(rowWidget);
    }
    questions_->addStretch();
}

void StudyPage::refresh(Field field)
{
    const ModelState &s = state();
    const bool tv = TvWords::connected(s);
    const bool missing = TvWords::brevantMissing(s);
    tvVersion_->setText(!tv ? TvWords::notConnected
                            : s.installedVersion.shown() + StateRules::brevantHomeNote(s));
    setLabelColor(tvVersion_, tv && StateRules::brevantGuards(s) ? Color::green : Color::dim);
    // While Brevant is being installed nothing else is done to it: no second install either.
    install_->setEnabled(tv && !s.installing);
    for (Button *needsBrevant : std::as_const(brevantButtons_)) {
        needsBrevant->setEnabled(tv && !missing && !s.installing);
        needsBrevant->setToolTip(!tv ? TvWords::needsTv : missing ? TvWords::needsBrevant : QString());
    }
    restoreOriginals_->setEnabled(tv && !s.installing);
    installNote_->refresh(s);
    updateNote_->setVisible(tv && !missing); // without a TV its place says 先连接电视
    pushNote_->refresh(s);
    install_->setBusy(s.installing);
    restoreOriginals_->setVisible(tv && !s.keptSettings.isEmpty());
    restoreOriginals_->setToolTip(QStringLiteral("改回本 App 改之前的样子：") + s.keptSettings.join(QStringLiteral("、")));
    restoreOriginals_->setAccessibleDescription(restoreOriginals_->toolTip());
    busyLine_->showText(s.busyMessage);
    keyHint_->setText(model_->ai().usingTrialKey() ? QStringLiteral("试用 Key · 用完提示充值") : QStringLiteral("按用的字数收费"));
    if (key_->text() != s.apiKey)
        key_->setText(s.apiKey);
    const qsizetype modelIndex = models().indexOf(s.aiModel);
    if (modelIndex >= 0 && model_picker_->currentIndex() != modelIndex)
        model_picker_->setCurrentIndex(int(modelIndex));
    if (request_->toPlainText() != s.requestText)
        request_->setPlainText(s.requestText);
    placeholder_->setVisible(s.requestText.isEmpty());
    generate_->setText(s.generating ? QStringLiteral("AI 正在出题…") : QStringLiteral("生成题目"));
    generate_->setBusy(s.generating);
    generate_->setEnabled(!s.generating);
    push_->setBusy(s.pushing);
    push_->setEnabled(s.generated.has_value() && tv && !missing);
    push_->setToolTip(missing ? TvWords::needsBrevant : QString());
    if (field == Field::generated || field == Field::tab)
        showPreview();
}
