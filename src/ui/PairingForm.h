#pragma once
#include <QWidget>

class HelperModel;
class QLabel;
class QLineEdit;
struct ModelState;
namespace Kit { class Button; }

// For TVs that show 「使用配对码配对设备」 (无线调试, Android 11 and later): the
// address and the six-digit code the TV shows, and 配对. The code stays in its
// field until it is sent, and is cleared then: it is good for one pairing.
class PairingForm : public QWidget {
public:
    PairingForm(HelperModel *model, QWidget *parent = nullptr);
    // Shows the model's pairing state: busy, the announced address, how it ended.
    void refresh(const ModelState &state);
    QLineEdit *addressField() const { return address_; }

private:
    void pair();

    HelperModel *model_;
    QLineEdit *address_, *code_;
    Kit::Button *pair_;
    QLabel *note_;
};
