#include "Page.h"

#include <QHBoxLayout>
#include <QLabel>

#include "models/HelperModel.h"
#include "ui/Kit.h"

Page::Page(HelperModel *model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    QObject::connect(&model_->board(), &StateBoard::changed, this, [this](Field field) { refresh(field); });
}

void Page::refreshAll() { refresh(Field::tab); }

const ModelState &Page::state() const { return model_->state(); }

TvNote::TvNote(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("needsTvNote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = Kit::label(TvWords::needsTv, 11, QFont::Medium, Kit::Color::dim, this);
    text->setObjectName(QStringLiteral("needsTv"));
    row->addWidget(text);
    row->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TvNote::refresh(const ModelState &s) { setVisible(!TvWords::connected(s)); }

BrevantNote::BrevantNote(HelperModel *model, Offer offer, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("brevantNote"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *text = Kit::label(TvWords::needsBrevant, 11, QFont::Medium, Kit::Color::orange, this);
    text->setObjectName(QStringLiteral("needsBrevant"));
    row->addWidget(text);
    text_ = text;
    if (offer == Offer::install) {
        auto *go = new Kit::Button(Kit::ButtonStyle::chip, QStringLiteral("去安装"), {}, this);
        go_ = go;
        go->setObjectName(QStringLiteral("goInstallBrevant"));
        go->setAccessibleName(QStringLiteral("去学习页安装 Brevant"));
        QObject::connect(go, &QAbstractButton::clicked, this, [model] { model->set(&ModelState::tab, Tab::study); });
        row->addWidget(go);
    }
    row->addStretch();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh(model->state());
}

void BrevantNote::refresh(const ModelState &s)
{
    // Without a TV the same place says that first.
    const bool noTv = !TvWords::connected(s);
    const bool missing = TvWords::brevantMissing(s);
    text_->setText(noTv ? TvWords::needsTv : TvWords::needsBrevant);
    text_->setObjectName(noTv ? QStringLiteral("needsTv") : QStringLiteral("needsBrevant"));
    Kit::setLabelColor(text_, noTv ? Kit::Color::dim : Kit::Color::orange);
    if (go_) {
        go_->setVisible(missing);
        go_->setEnabled(missing);
    }
    setVisible(noTv || missing);
    setEnabled(noTv || missing);
}
