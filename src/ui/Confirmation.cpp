#include "Confirmation.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPushButton>

namespace Confirmation {

namespace {

// Carries the answer out of the box. It lives in the asking coroutine, not in
// the box, so a box that goes with its window still wakes the question up.
class Answer : public QObject {
    Q_OBJECT
signals:
    void given(int index);
};

}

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
    Answer answer;
    QObject::connect(box, &QDialog::finished, &answer, [&answer, box, buttons, wayOut = question.cancel()] {
        const qsizetype chosen = buttons.indexOf(box->clickedButton());
        // A box closed without a button (Escape, the title bar) is the way out.
        emit answer.given(chosen >= 0 ? int(chosen) : wayOut);
        box->deleteLater();
    });
    QObject::connect(box, &QObject::destroyed, &answer, [&answer] { emit answer.given(-1); });
    box->open();
    co_return co_await qCoro(&answer, &Answer::given);
}

}

#include "Confirmation.moc"
