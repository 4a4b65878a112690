#pragma once
#include <QUuid>
#include <QWidget>

class HelperModel;
class QPlainTextEdit;

// The run log under the pages: every line with its time and kind, the
// newest in view, and the buttons to clear it and to open its folder. The
// details (command lines, what adb and the TV printed) show under 详情 only.
class LogPanel : public QWidget {
    Q_OBJECT
public:
    LogPanel(HelperModel *model, QWidget *parent = nullptr);
    // Adds the lines logged since the last call (or starts over when cleared).
    void showNewLines();

private:
    void makeView();

    HelperModel *model_;
    QWidget *box_;
    QPlainTextEdit *view_ = nullptr;
    QUuid lastShown_;
    bool details_ = false;
};
