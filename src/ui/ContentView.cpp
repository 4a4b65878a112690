#include "ContentView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/HelperModel.h"

namespace {
QString kindLabel(LogKind kind)
{
    switch (kind) {
    case LogKind::info: return QStringLiteral("信息");
    case LogKind::ok: return QStringLiteral("成功");
    case LogKind::warn: return QStringLiteral("注意");
    case LogKind::error: return QStringLiteral("错误");
    case LogKind::cmd: return QStringLiteral("命令");
    }
    return {};
}
}

ContentView::ContentView(HelperModel *model, QWidget *parent)
    : QWidget(parent)
    , model_(model)
    , ipField_(new QLineEdit(this))
    , connectButton_(new QPushButton(QStringLiteral("连接"), this))
    , installButton_(new QPushButton(QStringLiteral("一键安装"), this))
    , statusLabel_(new QLabel(this))
    , busyLabel_(new QLabel(this))
    , logList_(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Quorrel"));
    ipField_->setPlaceholderText(QStringLiteral("电视 IP，例如 192.168.1.20"));

    auto *top = new QHBoxLayout;
    top->addWidget(ipField_, 1);
    top->addWidget(connectButton_);
    top->addWidget(installButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(statusLabel_);
    layout->addWidget(busyLabel_);
    layout->addWidget(logList_, 1);

    QObject::connect(ipField_, &QLineEdit::textEdited, this,
                     [this](const QString &text) { model_->set(&ModelState::ip, text); });
    QObject::connect(connectButton_, &QPushButton::clicked, this, [this] { model_->connect(); });
    QObject::connect(installButton_, &QPushButton::clicked, this, [this] { model_->installAll(); });
    QObject::connect(model_, &HelperModel::changed, this, [this](Field field) {
        refresh();
        if (field == Field::errorText && model_->state().errorText)
            showError(*model_->state().errorText);
    });
    refresh();
}

void ContentView::showError(const QString &text)
{
    // Window-modal but without a nested event loop: the model keeps running.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quorrel"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, this,
                     [this] { model_->set(&ModelState::errorText, std::nullopt); });
    box->open();
}

void ContentView::refresh()
{
    const ModelState &s = model_->state();
    if (ipField_->text() != s.ip)
        ipField_->setText(s.ip);
    statusLabel_->setText(s.deviceSerial ? QStringLiteral("已连接：") + s.deviceName + QStringLiteral(" · Brevant ")
                                               + s.installedVersion
                                         : QStringLiteral("未连接电视"));
    busyLabel_->setText(s.busyMessage);
    connectButton_->setEnabled(s.busyMessage.isEmpty());
    installButton_->setEnabled(s.deviceSerial.has_value() && !s.installing);

    if (logList_->count() != s.logs.size() || (logList_->count() > 0 && logList_->item(logList_->count() - 1)->data(Qt::UserRole).toUuid() != s.logs.last().id)) {
        logList_->clear();
        for (const LogLine &line : s.logs) {
            auto *item = new QListWidgetItem(line.stamp() + QStringLiteral("  [") + kindLabel(line.kind)
                                             + QStringLiteral("]  ") + line.text);
            item->setData(Qt::UserRole, line.id);
            logList_->addItem(item);
        }
        logList_->scrollToBottom();
    }
}
