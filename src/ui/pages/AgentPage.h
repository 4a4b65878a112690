#pragma once
#include "Page.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
namespace Kit { class BusyLine; class Button; }

// The chat with the agent: messages, suggestions and the input row.
class AgentPage : public Page {
public:
    explicit AgentPage(HelperModel *model, QWidget *parent = nullptr);

protected:
    void refresh(Field field) override;

private:
    void rebuildChat();

    QScrollArea *scroll_;
    bool followNewest_ = false;
    QVBoxLayout *chat_;
    QWidget *welcome_;
    QLabel *welcomeStatus_;
    Kit::BusyLine *busyLine_;
    QList<QWidget *> chips_;
    QLineEdit *input_;
    Kit::Button *send_;
};
