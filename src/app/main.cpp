#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include "app/HelperModel.h"
#include "ui/ContentView.h"
#include "ui/MusicChooser.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorrel"));
    QApplication::setApplicationName(QStringLiteral("Quorrel"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font = QApplication::font();
    font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);

    auto *model = new HelperModel(&app);
    ContentView window(model);
    model->setMusicChooser([&window] { return MusicChooser::choose(&window); });
    window.setMinimumSize(960, 720);
    window.resize(1000, 780);
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
