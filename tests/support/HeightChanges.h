#pragma once

#include <QList>

namespace ombrix::test {

// How many times a window seen at `heights`, in order, changed height.
inline qsizetype heightChanges(const QList<int>& heights) {
    qsizetype count = 0;
    for (qsizetype i = 1; i < heights.size(); ++i)
        count += heights[i] != heights[i - 1];
    return count;
}

} // namespace ombrix::test
