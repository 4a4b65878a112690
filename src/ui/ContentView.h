#pragma once
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "models/board/ModelState.h"

class HelperModel;
class QDialog;
class QGraphicsOpacityEffect;
class QLabel;
class QMessageBox;
class QScrollArea;
class QStackedWidget;
class QTimer;

class LogPanel;
class Sidebar;
class TopBar;

// The app's one window: sidebar, top bar with the TV connection, the selected
// page, the run log, and over them the toast, the error alert and the sheets.
// It only reads the model's fields and calls its operations.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(HelperModel *model, QWidget *parent = nullptr);

    // Pages are added by the window's owner; until then each tab shows its name.
    void setPage(Tab tab, QWidget *page);
    // Sheets: shown while the model asks for them.
    void setSheetFactories(std::function<QDialog *(QWidget *)> recharge, std::function<QDialog *(QWidget *)> update);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Tab and Shift+Tab go through the controls in the order the screen shows them (TabChain).
    bool focusNextPrevChild(bool next) override;
    // Called before a tab is shown, so that its page can be built on demand;
    // the guide's likewise.
    virtual void pageNeeded(Tab) {}
    virtual void guideNeeded() {}

public:
    void setGuidePage(QWidget *page);

protected:

private:
    QWidget *buildMainColumn();
    void onChanged(Field field);
    void showTab();
    QScrollArea *scrollFor(Tab tab);
    void showToast();
    void showError();
    void showSheets();
    void placeToast();
    void openTab(Tab tab);
    void focusNextStep();

    HelperModel *model_;
    Sidebar *sidebar_;
    TopBar *topBar_;
    QStackedWidget *pageArea_; // the agent page, then each other page in a scroll area of its own
    QHash<Tab, QScrollArea *> scrolls_; // made on first use
    QScrollArea *guideScroll_ = nullptr;
    bool focusPlaced_ = false;
    bool wasConnected_ = false;

    QWidget *agentSlot_;
    LogPanel *logPanel_;
    QLabel *toast_;
    QGraphicsOpacityEffect *toastOpacity_;
    QTimer *toastTimer_;
    QPointer<QMessageBox> alert_;
    QPointer<QDialog> rechargeSheet_;
    QPointer<QDialog> updateSheet_;
    std::function<QDialog *(QWidget *)> makeRechargeSheet_;
    std::function<QDialog *(QWidget *)> makeUpdateSheet_;
};
