#pragma once

// Qt's own texts (file dialog labels, standard buttons) in Simplified
// Chinese, from the translations the system ships with Qt.
namespace QtChinese {

// Installs them on the running application; false when they are missing
// (then Qt's dialogs speak English).
bool install();

}
