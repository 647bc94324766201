// A description of every control of a window as it stands: class, name,
// parent, geometry, font, text and state (with "caption-cut" where a caption
// needs more width than its control gives it), one line each, and for a tab
// bar whether its tabs fit. Written to a file when QMLASER_WINDOW_DUMP names one,
// so that the window can be compared across builds and checked on systems
// whose display the tests cannot read (the Windows program under Wine).
#pragma once

#include <QString>

class QWidget;

namespace qm::window {

QString describeWindow(const QWidget &window);

// Writes describeWindow(window) to the file that QMLASER_WINDOW_DUMP names,
// if it names one; a file that cannot be written is skipped.
void writeWindowDumpIfAsked(const QWidget &window);

}  // namespace qm::window
