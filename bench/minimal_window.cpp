// The platform's floor for the start-up benchmark: a bare Qt Widgets window
// of the app's size showing one line of Chinese in the app's font.
#include <QApplication>
#include <QFont>
#include <QLabel>

#include "ui/FirstPaintMark.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintMark::part("application");
    QFont font = QApplication::font();
    font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
    QLabel label(QStringLiteral("家里安卓电视的好帮手"));
    label.resize(1000, 780);
    FirstPaintMark::watch(&label);
    FirstPaintMark::part("window built");
    label.show();
    FirstPaintMark::part("window shown");
    return app.exec();
}
