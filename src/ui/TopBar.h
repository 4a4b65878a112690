#pragma once
#include <QElapsedTimer>
#include <QWidget>

#include "models/board/ModelState.h"

class HelperModel;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTimer;
class PairingForm;

namespace Kit {
class BusyLine;
class Button;
}

// The window's top bar: the page's title, the TV connection (its state, the
// other TVs to switch to, what the app is busy with and its 取消, the address,
// 连接, scan, refresh and 断开), and the banners for an order left half-done and
// for the TV's 允许 prompt. It only reads the model's fields and calls its operations.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(HelperModel *model, QWidget *parent = nullptr);

    void setHeading(const QString &title, const QString &subtitle);
    // Draws every part from the model (once, when the window is built).
    void showAll();
    // Called on every change of the board.
    void refresh(Field field);
    void focusAddress();

private:
    void showConnection();
    void showActivity();
    void showUnfinished();
    void showAllowBanner();
    void showScan();

    HelperModel *model_;
    QLabel *title_;
    QLabel *subtitle_;
    QLabel *statusDot_;
    QLabel *statusText_;
    QHBoxLayout *switchRow_;
    QWidget *unfinished_;
    QLabel *unfinishedText_;
    QWidget *allowBanner_;
    QLabel *allowText_;
    QElapsedTimer allowClock_;
    QLineEdit *ipField_;
    PairingForm *pairing_;
    Kit::BusyLine *activity_;
    QAbstractButton *stopActivity_;
    QTimer *activityTicker_;
    QString activityText_;
    QElapsedTimer activityClock_;
    QAbstractButton *disconnectButton_;
    QAbstractButton *refreshButton_;
    Kit::Button *connectButton_;
    Kit::Button *scanButton_ = nullptr;
};
