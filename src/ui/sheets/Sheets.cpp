#include "Sheets.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <qrencode.h>

#include <algorithm>

#include "models/HelperModel.h"
#include "update/RunningBundle.h"
#include "update/UpdateCheck.h"
#include "core/RuntimeConfig.h"
#include "ui/FocusRing.h"
#include "ui/Kit.h"

using namespace Kit;

QImage qrImage(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    // Whole pixels per module (no blur from scaling) and the four-module
    // white margin that scanners need around the code.
    constexpr int quiet = 4;
    const int modules = code->width + 2 * quiet;
    const int scale = std::max(3, 160 / modules);
    QImage image(modules * scale, modules * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel((x + quiet) * scale + dx, (y + quiet) * scale + dy, qRgb(0, 0, 0));
    QRcode_free(code);
    return image;
}

namespace {

void sheetLook(QDialog *sheet, int width)
{
    sheet->setFixedWidth(width);
    sheet->setWindowModality(Qt::WindowModal);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, Color::bg);
    sheet->setPalette(palette);
    sheet->setAutoFillBackground(true);
    FocusRing::markWindow(sheet);
}

}

QString RechargeView::rechargeURL() { return RuntimeConfig::topUpUrl(); }

RechargeView::RechargeView(HelperModel *model, QWidget *parent)
    : QDialog(parent), model_(model)
{
    setObjectName(QStringLiteral("rechargeSheet"));
    setWindowTitle(QStringLiteral("AI 额度 / 充值"));
    sheetLook(this, 380);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetMinimumSize); // the sheet grows to what it holds
    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("AI 额度 / 充值"), 16, QFont::Bold, Color::ink, this));
    header->addStretch();
    auto *close = new Button(ButtonStyle::icon, {}, QStringLiteral("xmark"), this);
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setAccessibleName(QStringLiteral("关闭"));
    QObject::connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    auto *intro = label(QStringLiteral("改题目要用 AI 服务，按用的字数收费。\n在 ") + QUrl(rechargeURL()).host()
                            + QStringLiteral(" 注册、充值，复制它给你的 Key（一串像密码的字符），填到下面就能一直用。"),
                        12, QFont::Normal, withAlpha(Color::text, 0.9), this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    const QImage qr = qrImage(rechargeURL());
    if (!qr.isNull()) {
        auto *code = new QLabel(this);
        code->setObjectName(QStringLiteral("qrCode"));
        code->setPixmap(QPixmap::fromImage(qr));
        code->setStyleSheet(QStringLiteral("background: white; border-radius: 10px;"));
        // Never squeezed: a code cut off cannot be scanned.
        code->setFixedSize(qr.size());
        code->setAccessibleName(QStringLiteral("充值页二维码"));
        column->addWidget(code, 0, Qt::AlignHCenter);
    }
    column->addWidget(label(QStringLiteral("扫码打开充值页"), 10.5, QFont::Normal, Color::dim, this), 0, Qt::AlignHCenter);
    key_ = new QLineEdit(this);
    key_->setObjectName(QStringLiteral("sheetKey"));
    key_->setAccessibleName(QStringLiteral("AI 的 Key"));
    key_->setEchoMode(QLineEdit::Password);
    key_->setPlaceholderText(QStringLiteral("粘贴你的 Key（sk-…）"));
    key_->setFont(Kit::font(12, QFont::Normal, Design::monospaced));
    key_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: rgba(0,0,0,10); border: 1px solid rgba(0,0,0,20); "
                                       "border-radius: 8px; padding: 8px 10px; }").arg(Color::text.name())
                        + focusRingStyle(QStringLiteral("QLineEdit"), 8, QStringLiteral("7px 9px")));
    // Every change counts, typed or not (input methods, pasting, assistive tools).
    QObject::connect(key_, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t != model_->state().apiKey)
            model_->set(&ModelState::apiKey, t);
        if (!keyNote_.isEmpty() && !t.trimmed().isEmpty()) {
            keyNote_.clear();
            refresh();
        }
    });
    column->addWidget(key_);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *open = new Button(ButtonStyle::ghost, QStringLiteral("打开充值页"), {}, this);
    auto *save = new Button(ButtonStyle::primary, QStringLiteral("保存并查询"), {}, this);
    save->setObjectName(QStringLiteral("saveAndQuery"));
    save_ = save;
    QObject::connect(open, &QAbstractButton::clicked, this, [] {
        const QUrl url(rechargeURL());
        if (url.isValid() && !url.scheme().isEmpty())
            QDesktopServices::openUrl(url);
    });
    QObject::connect(save, &QAbstractButton::clicked, this, [this] {
        // Nothing to save or to ask the service about: said here, not as an alert about the keyring.
        if (key_->text().trimmed().isEmpty()) {
            keyNote_ = model_->ai().trialKey().isEmpty() ? QStringLiteral("先填 Key")
                                                          : QStringLiteral("先填 Key（不填的话用的是试用额度，不用保存）");
            refresh();
            key_->setFocus(Qt::OtherFocusReason);
            return;
        }
        model_->ai().saveCredentials();
        [](QPointer<RechargeView> sheet, HelperModel *model) -> QCoro::Task<> {
            co_await model->ai().refreshBalance();
            if (sheet && model->state().balanceUSD)
                sheet->accept();
        }(this, model_);
    });
    buttons->addWidget(open);
    buttons->addWidget(save);
    column->addLayout(buttons);
    result_ = label(QString(), 11, QFont::Normal, Color::dim, this);
    result_->setObjectName(QStringLiteral("balanceResult"));
    column->addWidget(result_);
    // The trial quota is promised only by a build that has a trial key.
    auto *hint = label(model_->ai().trialKey().isEmpty()
                           ? QStringLiteral("提示：Key 只保存在这台电脑上。")
                           : QStringLiteral("提示：Key 只保存在这台电脑上；不填 Key 时会用 App 内置的试用额度。"),
                       10, QFont::Normal, Color::dim, this);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    QObject::connect(&model_->board(), &StateBoard::changed, this, [this] { refresh(); });
    refresh();
}

void RechargeView::refresh()
{
    const ModelState &s = model_->state();
    save_->setBusy(s.balanceQuerying);
    if (key_->text() != s.apiKey)
        key_->setText(s.apiKey);
    if (!keyNote_.isEmpty()) {
        result_->setText(keyNote_);
        result_->setFont(Kit::font(11, QFont::Medium));
        setLabelColor(result_, Color::red);
    } else if (s.balanceUSD) {
        result_->setText(QStringLiteral("当前可用 $%1").arg(*s.balanceUSD, 0, 'f', 2));
        result_->setFont(Kit::font(11, QFont::Medium));
        setLabelColor(result_, Color::green);
    } else {
        result_->setText(s.balanceError.value_or(QString()));
        result_->setFont(Kit::font(11));
        setLabelColor(result_, Color::dim);
    }
    result_->setVisible(!result_->text().isEmpty());
}

UpdateView::UpdateView(HelperModel *model, const UpdateInfo &info, QWidget *parent)
    : QDialog(parent), model_(model)
{
    setObjectName(QStringLiteral("updateSheet"));
    setWindowTitle(QStringLiteral("发现新版本 v") + info.version);
    sheetLook(this, 420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(9);
    auto *badge = new SymbolBadge(QStringLiteral("arrow.down.circle.fill"), Color::accent, 36, 17, SymbolBadge::Shape::circle, this);
    header->addWidget(badge);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(label(QStringLiteral("发现新版本 v") + info.version, 16, QFont::Bold, Color::ink, this));
    names->addWidget(label(QStringLiteral("当前 v") + UpdateCheck::currentVersion(), 10.5, QFont::Normal, Color::dim, this));
    header->addLayout(names);
    header->addStretch();
    column->addLayout(header);
    if (!info.notes.isEmpty()) {
        auto *notes = label(info.notes, 12, QFont::Normal, Color::text, this);
        notes->setObjectName(QStringLiteral("updateNotes"));
        notes->setWordWrap(true);
        notes->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 10px;").arg(Color::card2.name()));
        column->addWidget(notes);
    }
    progress_ = new BusyLine(this, 11.5, 7);
    progress_->textLabel()->setObjectName(QStringLiteral("updateProgress"));
    column->addWidget(progress_);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    later_ = new Button(ButtonStyle::ghost, QStringLiteral("稍后"), {}, this);
    later_->setObjectName(QStringLiteral("later"));
    now_ = new Button(ButtonStyle::primary, QStringLiteral("立即更新"), {}, this);
    now_->setObjectName(QStringLiteral("updateNow"));
    // While the download runs, the same button stops it.
    QObject::connect(later_, &QAbstractButton::clicked, this, [this] {
        if (model_->state().updating)
            model_->update().cancel();
        else
            reject();
    });
    // A copy from the Debian package is updated by apt, not by itself: the
    // same button opens the desktop's software updater.
    const bool byPackageManager = model_->state().updatesByPackageManager;
    if (byPackageManager)
        now_->setText(QStringLiteral("打开软件更新"));
    QObject::connect(now_, &QAbstractButton::clicked, this, [this, byPackageManager] {
        if (byPackageManager)
            model_->update().openSoftwareUpdater();
        else
            model_->update().perform();
    });
    buttons->addWidget(later_);
    buttons->addWidget(now_);
    column->addLayout(buttons);
    how_ = label(QString(), byPackageManager ? 11.5 : 10, QFont::Normal, byPackageManager ? Color::text : Color::dim, this);
    how_->setObjectName(QStringLiteral("updateHow"));
    how_->setWordWrap(true);
    how_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(how_);
    QObject::connect(&model_->board(), &StateBoard::changed, this, [this] { refresh(); });
    refresh();
    // The keyboard starts on the sheet's action (Space presses it).
    (now_->isVisibleTo(this) ? now_ : later_)->setFocus();
}

void UpdateView::refresh()
{
    const ModelState &s = model_->state();
    progress_->showText(!s.updating ? QString() : s.updateProgress.isEmpty() ? QStringLiteral("正在更新…") : s.updateProgress);
    later_->setText(s.updating                    ? QStringLiteral("取消")
                    : s.updatesByPackageManager ? QStringLiteral("知道了")
                                                : QStringLiteral("稍后"));
    later_->setEnabled(true);
    now_->setVisible(!s.updatesByPackageManager || s.softwareUpdaterFound);
    how_->setText(!s.updatesByPackageManager ? QStringLiteral("下载完成后会自动替换旧版本并重新打开，设置都会保留。")
                  : s.softwareUpdaterFound    ? packageManagerUpdateHint
                                              : packageManagerCommandHint);
    now_->setEnabled(!s.updating);
    now_->setBusy(s.updating);
}
