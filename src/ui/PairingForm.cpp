#include "PairingForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Kit.h"
#include "models/HelperModel.h"

using namespace Kit;

namespace {

QLineEdit *field(const QString &name, const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setAccessibleName(name);
    edit->setPlaceholderText(placeholder);
    edit->setFont(Kit::font(13, QFont::Normal, Design::monospaced));
    edit->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: rgba(0,0,0,10); border: 1px solid rgba(0,0,0,20); "
                                       "border-radius: 8px; padding: 8px 10px; }")
                            .arg(Color::text.name())
                        + focusRingStyle(QStringLiteral("QLineEdit"), 8, QStringLiteral("7px 9px")));
    return edit;
}

}

PairingForm::PairingForm(HelperModel *model, QWidget *parent) : QWidget(parent), model_(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    address_ = field(QStringLiteral("配对地址"), QStringLiteral("配对的 IP 和端口，如 192.168.1.20:37123"), this);
    address_->setObjectName(QStringLiteral("pairAddress"));
    code_ = field(QStringLiteral("配对码"), QStringLiteral("6 位配对码"), this);
    code_->setObjectName(QStringLiteral("pairCode"));
    code_->setMaxLength(16);
    const QFontMetrics metrics(code_->font());
    code_->setFixedWidth(std::max(metrics.horizontalAdvance(code_->placeholderText()), metrics.horizontalAdvance(QStringLiteral("888 888 88")))
                         + 30);
    // Not kept by the input method's history, not offered to screen readers' echo.
    code_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    pair_ = new Button(ButtonStyle::primary, QStringLiteral("配对"), {}, this);
    pair_->setObjectName(QStringLiteral("pairButton"));
    pair_->setAccessibleName(QStringLiteral("配对"));
    QObject::connect(pair_, &QAbstractButton::clicked, this, [this] { pair(); });
    QObject::connect(code_, &QLineEdit::returnPressed, this, [this] { pair(); });
    QObject::connect(address_, &QLineEdit::returnPressed, code_, [this] { code_->setFocus(Qt::TabFocusReason); });
    row->addWidget(address_, 1);
    row->addWidget(code_);
    row->addWidget(pair_);
    column->addLayout(row);
    note_ = label(QString(), 11.5, QFont::Normal, Color::text, this);
    note_->setObjectName(QStringLiteral("pairNote"));
    note_->setWordWrap(true);
    note_->setTextFormat(Qt::PlainText);
    note_->hide();
    column->addWidget(note_);
}

void PairingForm::pair()
{
    const QString code = code_->text();
    code_->clear();
    model_->link().pair(address_->text(), code);
}

void PairingForm::refresh(const ModelState &s)
{
    if (!s.pairAddress.isEmpty() && address_->text() != s.pairAddress && !address_->hasFocus())
        address_->setText(s.pairAddress);
    pair_->setBusy(s.pairing);
    pair_->setEnabled(!s.pairing);
    note_->setText(s.pairNote);
    note_->setVisible(!s.pairNote.isEmpty());
}
