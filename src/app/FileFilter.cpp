/*
 * Turns the program's filter strings into Qt's form: QtNameFilters walks the pairs of description
 * and patterns, and QtPatterns expands each pattern list. FilterOfPatterns compares text exactly,
 * so its argument needs the patterns in the order QtPatterns gives them.
 */
#include "app/FileFilter.h"

QStringList QtPatterns(const QString& Pattern) {
    QStringList patterns;
    for (QString one : Pattern.split(u';', Qt::SkipEmptyParts)) {
        one = one.trimmed();
        if (one.isEmpty()) {
            continue;
        }
        if (one == QStringLiteral("*.*")) {
            one = QStringLiteral("*");
        }
        // The given spelling comes first and duplicates are dropped: "*.Lst" gives "*.Lst",
        // "*.LST" and "*.lst", but "*" stays single.
        for (const QString& variant : {one, one.toUpper(), one.toLower()}) {
            if (!patterns.contains(variant)) {
                patterns.append(variant);
            }
        }
    }
    return patterns;
}

QStringList QtNameFilters(const QString& Filter) {
    QStringList filters;
    const QStringList parts = Filter.split(u'|');
    // The bound i + 1 leaves out a last description that has no pattern after it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = QtPatterns(parts[i + 1]);
        if (patterns.isEmpty()) {
            continue;
        }
        QString description = parts[i].trimmed();
        // Qt reads the patterns from the parentheses at the end, so a description that already
        // shows its pattern there gets the converted ones in their place.
        const QString shown = QStringLiteral("(") + parts[i + 1].trimmed() + QStringLiteral(")");
        // With the pattern "*.bmp", "Bitmaps (*.bmp)" is cut to "Bitmaps" and ends as "Bitmaps
        // (*.bmp *.BMP)".
        if (description.endsWith(shown)) {
            description.chop(shown.size());
            description = description.trimmed();
        }
        if (!description.isEmpty()) {
            description += u' ';
        }
        filters.append(description + QStringLiteral("(") + patterns.join(u' ') +
                       QStringLiteral(")"));
    }
    return filters;
}

qsizetype FilterOfPatterns(const QStringList& Filters, const QString& Patterns) {
    const QString listed = QStringLiteral("(") + Patterns + QStringLiteral(")");
    for (qsizetype i = 0; i < Filters.size(); ++i) {
        const QString& f = Filters[i];
        // An entry without a description is just the list in parentheses, with no space before it.
        if (f == Patterns || f == listed || f.endsWith(u' ' + listed)) {
            return i;
        }
    }
    return -1;
}

bool HasWildcards(const QString& FileName) {
    return FileName.contains(u'*') || FileName.contains(u'?');
}
