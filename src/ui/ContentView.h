#pragma once
#include <QWidget>

class HelperModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The app's one window. It only reads the model's fields and calls its
// operations; it keeps no state of its own.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(HelperModel *model, QWidget *parent = nullptr);

private:
    void refresh();
    void showError(const QString &text);

    HelperModel *model_;
    QLineEdit *ipField_;
    QPushButton *connectButton_;
    QPushButton *installButton_;
    QLabel *statusLabel_;
    QLabel *busyLabel_;
    QListWidget *logList_;
};
