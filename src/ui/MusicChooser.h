#pragma once
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QCoroTask>
#include <optional>

namespace MusicChooser {

inline constexpr const char *title = "选要放到电视上的音乐（可以多选）";

// Where the dialog opens: the user's Music folder, home when there is none.
QString startFolder();

// Opens the music file dialog over `parent` (window-modal, without a nested
// event loop) and resolves with the chosen files, or none when cancelled.
QCoro::Task<std::optional<QList<QUrl>>> choose(QPointer<QWidget> parent);

}
