#include "FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "Kit.h"

namespace FocusRing {

namespace {

constexpr const char *kWindowMark = "kitFocusRing";
constexpr const char *kRadius = "kitFocusRadius";

// Drawn over the window's children, never taking a click.
class Halo : public QWidget {
public:
    explicit Halo(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    qreal radius = 8;
    QRect clip; // in the halo's own coordinates: what the scroll areas around the control show

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setClipRect(clip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color(), kWidth));
        p.setBrush(Qt::NoBrush);
        const qreal half = kWidth / 2.0;
        const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
        const qreal r = radius + kOutset - half;
        p.drawRoundedRect(ring, r, r);
    }
};

class Follower : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn: {
            auto *widget = qobject_cast<QWidget *>(watched);
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (!widget || widget->isWindow())
                break;
            // The window coming back to the front keeps the ring as it was.
            if (reason != Qt::ActiveWindowFocusReason)
                keyboard_ = reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason;
            else if (widget != target_)
                keyboard_ = false;
            target_ = widget;
            place();
            break;
        }
        case QEvent::FocusOut:
            if (watched == target_)
                hideHalo();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (target_ && watched->isWidgetType()
                && (watched == target_ || static_cast<QWidget *>(watched)->isAncestorOf(target_)))
                place();
            break;
        default: break;
        }
        return false;
    }

private:
    void hideHalo()
    {
        if (halo_)
            halo_->hide();
    }

    void place()
    {
        QWidget *control = target_;
        if (!control || !keyboard_ || !control->hasFocus() || !control->isVisible()) {
            hideHalo();
            return;
        }
        QWidget *window = control->window();
        if (!window->property(kWindowMark).toBool()) {
            hideHalo();
            return;
        }
        if (!halo_ || halo_->parentWidget() != window) {
            delete halo_;
            halo_ = new Halo(window);
        }
        const QRect around(control->mapTo(window, QPoint(0, 0)), control->size());
        QRect shown = around.adjusted(-kOutset, -kOutset, kOutset, kOutset);
        // Inside a scroll area only what its viewport shows.
        QRect clip = shown;
        for (QWidget *up = control->parentWidget(); up && up != window; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(up->parentWidget()); area && area->viewport() == up)
                clip &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
        }
        halo_->radius = radiusOf(control);
        halo_->clip = clip.translated(-shown.topLeft());
        halo_->setGeometry(shown);
        halo_->raise();
        halo_->show();
        halo_->update();
    }

    QPointer<QWidget> target_;
    QPointer<Halo> halo_;
    bool keyboard_ = false;
};

}

QColor color() { return Kit::Color::ink; }

void install()
{
    static QPointer<Follower> follower;
    if (follower || !qApp)
        return;
    follower = new Follower;
    follower->setParent(qApp);
    qApp->installEventFilter(follower);
}

void markWindow(QWidget *window)
{
    window->setProperty(kWindowMark, true);
}

void setRadius(QWidget *control, qreal radius)
{
    control->setProperty(kRadius, radius);
}

qreal radiusOf(const QWidget *control)
{
    const QVariant set = control->property(kRadius);
    const qreal radius = set.isValid() ? set.toReal() : 8.0;
    return radius < 0 ? control->height() / 2.0 : radius;
}

}
