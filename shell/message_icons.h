// The dialog's icons, drawn from small vector pictures so they stay sharp at any size.
#pragma once

#include <QImage>
#include <QString>

namespace quenbal::shell {

// The image list of the message dialog: index 0 "mtConfirmation" (check mark), 1 "mtError"
// (cross), 2 "mtWarning" (exclamation mark).
inline constexpr int kMessageIconCount = 3;
QString MessageIconName(int index);
// The icon at `size` device-independent pixels for a screen of `devicePixelRatio`; a null image
// for an index outside the list.
QImage MessageIcon(int index, int size, qreal devicePixelRatio = 1.0);

}  // namespace quenbal::shell
