#pragma once
#include <QWidget>

#include "models/board/ModelState.h"

class HelperModel;
class QLabel;

// A page of the window: it redraws from the model whenever a field changes
// and keeps no state of its own.
class Page : public QWidget {
public:
    explicit Page(HelperModel *model, QWidget *parent = nullptr);

protected:
    virtual void refresh(Field field) = 0;
    // Call at the end of a subclass's constructor.
    void refreshAll();
    const ModelState &state() const;

    HelperModel *model_;
};

// What the cards say of the chosen TV, the same on every page.
namespace TvWords {
// A card's status while no TV is chosen: nothing read before stands for the TV.
inline const QString notConnected = QStringLiteral("未连接");
// Beside a button that Brevant on the TV carries out, while the TV is known to be without it.
inline const QString needsBrevant = QStringLiteral("先装好 Brevant");
// Beside a TV button while no TV is chosen.
inline const QString needsTv = QStringLiteral("先连接电视");

inline bool connected(const ModelState &s) { return s.deviceSerial.has_value() && !s.deviceSerial->isEmpty(); }
// A TV that was read and has no Brevant; a TV not read yet is not one.
inline bool brevantMissing(const ModelState &s)
{
    return connected(s) && s.installedVersion.isAbsent();
}
}

// 「先连接电视」 beside a card's TV buttons, shown while no TV is chosen (the
// buttons are disabled then).
class TvNote : public QWidget {
public:
    explicit TvNote(QWidget *parent = nullptr);
    void refresh(const ModelState &s);
};

// The reason beside buttons that need Brevant: 「先装好 Brevant」, and away from
// the study page a 「去安装」 that opens it (where 一键安装 says what it changes).
// Shown while the TV is known to be without Brevant, and as 「先连接电视」
// while there is no TV.
class BrevantNote : public QWidget {
public:
    enum class Offer { none, install };
    BrevantNote(HelperModel *model, Offer offer, QWidget *parent = nullptr);
    void refresh(const ModelState &s);

private:
    QLabel *text_ = nullptr;
    QWidget *go_ = nullptr;
};
