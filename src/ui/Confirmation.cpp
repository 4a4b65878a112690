#include "Confirmation.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPushButton>

namespace Confirmation {

QCoro::Task<int> ask(QPointer<QWidget> parent, Question question)
{
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(question.title);
    box->setText(question.title);
    box->setInformativeText(question.text);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < question.choices.size(); ++i) {
        const bool wayOut = i == question.cancel();
        buttons.append(box->addButton(question.choices.at(i), wayOut ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (!buttons.isEmpty()) {
        // Enter must never do the harmful thing by accident.
        box->setDefaultButton(qobject_cast<QPushButton *>(buttons.last()));
        box->setEscapeButton(buttons.last());
    }
    box->open();
    co_await qCoro(box.data(), &QDialog::finished);
    if (!box)
        co_return question.cancel();
    const int chosen = int(buttons.indexOf(box->clickedButton()));
    box->deleteLater();
    co_return chosen >= 0 ? chosen : question.cancel();
}

}
