/*
 * Checks that SvgEdits rewrites every stroke width and finds the first self-closing shape element
 * exactly as two regular expressions do. expectAsTheExpressions runs the expression and the plain
 * search on one text and compares their results. The test feeds it a table of awkward strings,
 * then every bundled icon file, then each icon with its first element cut out, so the search also
 * has to find a later element.
 */
#include "design/SvgEdits.h"
#include "design/SymbolIcons.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// The edits were regular expressions; the plain searches must find and write exactly what those found and wrote.
const QRegularExpression kStroke(QStringLiteral("stroke-width=\"[0-9.]+\""));
// Matches only self-closing shapes: no '>' may appear before the closing "/>". The \b rejects a
// name that goes on with a letter, digit or underscore, such as lines or rect_x.
const QRegularExpression kElement(QStringLiteral("<(path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));

// Compares three things: the text with every stroke width set to 2.5, then the start and the
// length of the first element. `what` labels any failure.
void expectAsTheExpressions(const QString& svg, const std::string& what) {
    QString replaced = svg;
    replaced.replace(kStroke, QStringLiteral("stroke-width=\"2.5\""));
    EXPECT_EQ(SvgEdits::withStrokeWidth(svg, QStringLiteral("2.5")), replaced) << what;
    const QRegularExpressionMatch match = kElement.match(svg);
    const std::optional<SvgEdits::Span> found = SvgEdits::firstElement(svg);
    // An assertion, so a disagreement on whether anything was found leaves the helper before found
    // is dereferenced.
    ASSERT_EQ(found.has_value(), match.hasMatch()) << what;
    if (found) {
        EXPECT_EQ(found->start, match.capturedStart()) << what;
        EXPECT_EQ(found->length, match.capturedLength()) << what;
    }
}

TEST(SvgEdits, FindAndWriteWhatTheExpressionsDid) {
    const char* texts[] = {
        "",
        "stroke-width=\"2\"",
        "<svg stroke-width=\"1.5\" x=\"0\"><path stroke-width=\"2\" d=\"M1 1\"/></svg>",
        "stroke-width=\"\" stroke-width=\"x\" stroke-width=\"1a\" stroke-width=\"..\"",
        "stroke-width=\"3",
        "stroke-width=\"stroke-width=\"4\"",
        "stroke-width='2' stroke-width=\"\u0662\"",
        "<line/>",
        "<lines x=\"1\"/><line x=\"1\"/>",
        "<path d=\"M0 0\"></path><circle r=\"2\"/>",
        "<path d=\"a>b\"/><rect/>",
        "<polygon points=\"1\"\n/>",
        "<polyline points=\"1\"/ >",
        "<ellipse",
        "<<rect x=\"1\"/>",
        "<g><rect_x/><rect-x/></g>",
        "<circle r=\"1\">/>",
    };
    for (const char* text : texts)
        expectAsTheExpressions(QString::fromUtf8(text), text);

    // And every file of the icon set the bundle carries.
    const QDir folder(SymbolIcons::directory());
    const QStringList files = folder.entryList({QStringLiteral("*.svg")}, QDir::Files);
    // An empty or missing folder would let the loop below pass without checking anything, so it
    // fails here.
    ASSERT_FALSE(files.isEmpty()) << folder.path().toStdString();
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString svg = QString::fromUtf8(file.readAll());
        expectAsTheExpressions(svg, name.toStdString());
        // Removing the first element makes the search run on whatever element follows it.
        if (const auto first = SvgEdits::firstElement(svg)) {
            QString inner = svg;
            inner.remove(first->start, first->length);
            expectAsTheExpressions(inner, name.toStdString() + " without its first element");
        }
    }
}

} // namespace
} // namespace ombrix
