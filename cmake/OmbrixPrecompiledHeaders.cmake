# Precompiled headers for the heavy Qt and library headers that nearly every file reads. They pay where everything
# is compiled once from nothing (a CI runner). Where a compiler cache is in use it pays more, and a precompiled header
# would keep it from sharing objects between checkouts, so the default follows it.
if(CCACHE_PROGRAM)
    set(ombrix_pch_default OFF)
else()
    set(ombrix_pch_default ON)
endif()
option(OMBRIX_PRECOMPILED_HEADERS "Precompile the heavy Qt and library headers" ${ombrix_pch_default})

set(OMBRIX_PCH_CORE
    <QByteArray> <QDateTime> <QHash> <QList> <QMap> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl>
    <QVariant> <qcoro/qcorotask.h> <nlohmann/json.hpp>
    <algorithm> <chrono> <cmath> <functional> <memory> <optional> <string> <variant> <vector>)
set(OMBRIX_PCH_UI <QColor> <QFont> <QFontMetricsF> <QImage> <QPainter> <QPainterPath> <QWidget>)
set(OMBRIX_PCH_TESTS <gmock/gmock.h> <gtest/gtest.h>)

# ombrix_precompile(TARGET HEADERS...): the core headers and the given ones.
function(ombrix_precompile target)
    if(OMBRIX_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE ${OMBRIX_PCH_CORE} ${ARGN})
    endif()
endfunction()

# ombrix_precompile_like(TARGET FROM): TARGET reads the headers FROM precompiled; both compile with the same flags.
function(ombrix_precompile_like target from)
    if(OMBRIX_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
