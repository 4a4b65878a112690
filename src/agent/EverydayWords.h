#pragma once
#include <QString>

// Words parents type that the planner reads in their Mandarin form:
// everyday Cantonese (唔好, 唔使, 闩, 点样, 啲, 而家, 咗), Taiwan usage
// (萤幕, 软体, 解除安装) and common English words typed among Chinese (ads,
// music, clock, install, off). Runs on Simplified, lower-case text.
namespace EverydayWords {

QString inPlannerWords(const QString &text);

}
