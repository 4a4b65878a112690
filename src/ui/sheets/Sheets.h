#pragma once
#include <QDialog>
#include <QImage>

#include "models/board/ModelState.h"

class HelperModel;
class QLabel;
class QLineEdit;
namespace Kit { class BusyLine; class Button; }

// A QR code of `text` (level M), one module = 8 × 8 pixels; null when it cannot be made.
QImage qrImage(const QString &text);

// The AI key and balance sheet.
class RechargeView : public QDialog {
public:
    explicit RechargeView(HelperModel *model, QWidget *parent = nullptr);
    static QString rechargeURL();

private:
    void refresh();
    HelperModel *model_;
    QLineEdit *key_;
    QLabel *result_;
    QString keyNote_; // 「先填 Key」 after a save with the field empty, until it is typed in
    Kit::Button *save_;
};

// The sheet that offers a newer version.
class UpdateView : public QDialog {
public:
    UpdateView(HelperModel *model, const UpdateInfo &info, QWidget *parent = nullptr);

private:
    void refresh();
    HelperModel *model_;
    Kit::BusyLine *progress_;
    Kit::Button *later_, *now_;
    QLabel *how_;
};
