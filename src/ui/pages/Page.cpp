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
    if (offer == Offer::install) {
        auto *go = new Kit::Button(Kit::ButtonStyle::chip, QStringLiteral("去安装"), {}, this);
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
    const bool missing = TvWords::brevantMissing(s);
    setVisible(missing);
    setEnabled(missing);
}
