#include "LogPanel.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "FirstFrame.h"
#include "FocusRing.h"
#include "Kit.h"
#include "models/HelperModel.h"

using namespace Kit;

namespace {

class LogBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(Qt::black, 10 / 255.0), 1));
        p.setBrush(QColor(248, 250, 253));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    }
};

QColor colorOf(LogKind kind)
{
    switch (kind) {
    case LogKind::info: return withAlpha(Color::text, 0.85);
    case LogKind::ok: return Color::green;
    case LogKind::warn: return Color::orange;
    case LogKind::error: return Color::red;
    case LogKind::cmd: return withAlpha(Color::accent, 0.9);
    }
    return Color::text;
}

}

LogPanel::LogPanel(HelperModel *model, QWidget *parent) : QWidget(parent), model_(model)
{
    setFixedHeight(120);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("运行日志"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Kit::font(11, QFont::DemiBold));
    setLabelColor(title, Color::dim);
    header->addWidget(title);
    header->addStretch();
    // Made in the order they stand, left to right, as Qt's own focus chain follows the order made.
    auto *details = new Button(ButtonStyle::chip, QStringLiteral("详情"), {}, this);
    details->setObjectName(QStringLiteral("logDetailsButton"));
    details->setCheckable(true);
    details->setAccessibleName(QStringLiteral("日志里也显示执行的命令和电视的原话"));
    details->setToolTip(details->accessibleName());
    QObject::connect(details, &QAbstractButton::toggled, this, [this](bool on) {
        details_ = on;
        if (!view_)
            return;
        lastShown_ = QUuid();
        view_->clear();
        showNewLines();
    });
    auto *openFolder = new Button(ButtonStyle::chip, QStringLiteral("打开日志文件夹"), {}, this);
    openFolder->setObjectName(QStringLiteral("openLogFolderButton"));
    QObject::connect(openFolder, &QAbstractButton::clicked, this, [this] {
        const QString folder = model_->board().runLogFolder();
        QDir().mkpath(folder);
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
    auto *clear = new Button(ButtonStyle::chip, QStringLiteral("清空"), {}, this);
    clear->setObjectName(QStringLiteral("clearLogButton"));
    QObject::connect(clear, &QAbstractButton::clicked, this, [this] { model_->board().clearLogs(); });
    header->addWidget(details);
    header->addWidget(openFolder);
    header->addWidget(clear);
    column->addLayout(header);

    // The lines on a light rounded box, drawn by hand: a style sheet on the
    // text view would slow the first frame. The view itself, and the lines,
    // come once the window has painted its first frame (the box shows empty).
    box_ = new LogBox(this);
    auto *inBox = new QVBoxLayout(box_);
    inBox->setContentsMargins(5, 5, 5, 5); // the border and 4 px of padding
    column->addWidget(box_, 1);
    FirstFrame::then(this, [this] { makeView(); }, 100);
}

void LogPanel::makeView()
{
    view_ = new QPlainTextEdit(box_);
    view_->setObjectName(QStringLiteral("logView"));
    view_->setAccessibleName(QStringLiteral("运行日志"));
    view_->setReadOnly(true);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setMaximumBlockCount(500);
    // The same monospaced family as the IP field, Chinese glyphs in the
    // simplified face: a bare "monospace" falls back to whichever CJK face the
    // system lists first.
    view_->document()->setDefaultFont(Kit::font(10, QFont::Normal, Design::monospaced));
    view_->setFrameShape(QFrame::NoFrame);
    view_->viewport()->setAutoFillBackground(false);
    FocusRing::setRadius(view_, 4);
    box_->layout()->addWidget(view_);
    view_->show();
    showNewLines();
}

void LogPanel::showNewLines()
{
    if (!view_)
        return; // shown all at once when the view is made
    const QList<LogLine> &logs = model_->state().logs;
    qsizetype from = 0;
    if (!lastShown_.isNull()) {
        from = -1;
        for (qsizetype i = logs.size() - 1; i >= 0; --i) {
            if (logs.at(i).id == lastShown_) {
                from = i + 1;
                break;
            }
        }
    }
    if (from < 0) { // cleared, or more new lines than the log keeps
        view_->clear();
        from = 0;
    }
    for (qsizetype i = from; i < logs.size(); ++i) {
        const LogLine &line = logs.at(i);
        if (line.detail && !details_)
            continue;
        view_->appendHtml(QStringLiteral("<span style=\"font-size:9.5px; color:%1\">%2</span>"
                                         "&nbsp;&nbsp;<span style=\"font-size:10px; "
                                         "color:%3; white-space:pre-wrap\">%4</span>")
                              .arg(rgba(withAlpha(Color::dim, 0.8)), line.stamp(), rgba(colorOf(line.kind)),
                                   line.text.toHtmlEscaped()));
    }
    lastShown_ = logs.isEmpty() ? QUuid() : logs.last().id;
    if (logs.isEmpty())
        view_->clear();
    else
        view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}
