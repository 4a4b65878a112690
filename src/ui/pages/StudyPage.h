#pragma once
#include "Page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;
class BrevantNote;
namespace Kit { class BusyLine; class Button; }

// Installing Brevant, and the AI question editor with its preview.
class StudyPage : public Page {
public:
    explicit StudyPage(HelperModel *model, QWidget *parent = nullptr);

    struct Preset {
        const char *label;
        const char *text;
    };
    static const QList<Preset> &presets();
    static const QStringList &models();

protected:
    void refresh(Field field) override;

private:
    QWidget *buildInstallCard();
    QWidget *buildAiCard();
    void showPreview();

    QLabel *tvVersion_, *keyHint_, *placeholder_, *updateNote_;
    Kit::BusyLine *busyLine_;
    Kit::Button *install_, *generate_, *push_, *restoreOriginals_;
    QList<Kit::Button *> brevantButtons_; // what Brevant on the TV carries out
    BrevantNote *installNote_, *pushNote_;
    QLineEdit *key_;
    QComboBox *model_picker_;
    QPlainTextEdit *request_;
    QStackedWidget *preview_;
    QLabel *previewSummary_, *previewPin_;
    QVBoxLayout *questions_;
};
