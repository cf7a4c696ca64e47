/*
 * Cuts names into runs of digits and of other text, compares them piece by piece with the first
 * name, and accepts them as a series only when exactly one digit run varies. The numbers in that
 * run are then sorted and stripped of repeats, and the steps between neighbours give the missing
 * ones. MissingNumbersNote puts such a result into words, taking Missing as the full count and
 * FirstMissing as a list that may be cut short.
 */
#include "framelist/NumberedSeries.h"

#include <algorithm>

#include "common/ShownName.h"

namespace {

// A name cut into its runs of digits and the text between them.
struct TPiece {
    std::string Text;
    bool Digits = false;
};

// "IMG_12b.jpg" gives "IMG_", "12", "b.jpg". Neighbouring pieces differ in kind, no piece is
// empty, and an empty name gives no pieces.
std::vector<TPiece> Pieces(const std::string& name) {
    std::vector<TPiece> pieces;
    for (const char c : name) {
        const bool digit = c >= '0' && c <= '9';
        if (pieces.empty() || pieces.back().Digits != digit) {
            pieces.push_back({{}, digit});
        }
        pieces.back().Text += c;
    }
    return pieces;
}

// The digits without their leading zeros ("0" stays).
std::string Significant(const std::string& digits) {
    const size_t first = digits.find_first_not_of('0');
    // A run of zeros alone has no such digit and becomes "0", so "0" and "000" compare equal.
    return first == std::string::npos ? "0" : digits.substr(first);
}

// The value of a run of digits, or nothing past 19 significant digits.
std::optional<uint64_t> Value(const std::string& digits) {
    const std::string s = Significant(digits);
    // The largest 19-digit number, 9999999999999999999, is below 2^64, so the sum below cannot
    // overflow.
    if (s.size() > 19) {
        return std::nullopt;
    }
    uint64_t v = 0;
    for (const char c : s) {
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
}

} // namespace

std::optional<TNumberedSeries> FindNumberedSeries(const std::vector<std::string>& Names,
                                                  size_t Few) {
    if (Names.size() < 3) {
        return std::nullopt;
    }
    const std::vector<TPiece> first = Pieces(Names.front());
    size_t varying = first.size(); // the piece whose number differs; none found yet
    for (size_t n = 1; n < Names.size(); ++n) {
        const std::vector<TPiece> pieces = Pieces(Names[n]);
        if (pieces.size() != first.size()) {
            return std::nullopt;
        }
        for (size_t p = 0; p < pieces.size(); ++p) {
            if (pieces[p].Digits != first[p].Digits) {
                return std::nullopt;
            }
            // Numbers are compared without leading zeros, so IMG_7 and IMG_007 agree here; other
            // text must match exactly.
            const bool same = pieces[p].Digits
                                  ? Significant(pieces[p].Text) == Significant(first[p].Text)
                                  : pieces[p].Text == first[p].Text;
            if (same) {
                continue;
            }
            // Differing text, or a second run of digits that differs, ends the search: a1_b1 and
            // a2_b2 are no series.
            if (!pieces[p].Digits || (varying != first.size() && varying != p)) {
                return std::nullopt;
            }
            varying = p;
        }
    }
    if (varying == first.size()) {
        return std::nullopt;
    }
    struct TNumbered {
        uint64_t Number;
        size_t Index;
    };
    std::vector<TNumbered> numbers;
    numbers.reserve(Names.size());
    for (size_t n = 0; n < Names.size(); ++n) {
        // The index fits every name, since the loop above found the same number and kinds of
        // pieces in each.
        const auto v = Value(Pieces(Names[n])[varying].Text);
        if (!v) {
            return std::nullopt;
        }
        numbers.push_back({*v, n});
    }
    // The sort is stable so that, of names with equal numbers, the one listed first survives the
    // removal below.
    std::stable_sort(numbers.begin(), numbers.end(),
                     [](const TNumbered& a, const TNumbered& b) { return a.Number < b.Number; });
    numbers.erase(
        std::unique(numbers.begin(), numbers.end(),
                    [](const TNumbered& a, const TNumbered& b) { return a.Number == b.Number; }),
        numbers.end());
    // Three names can still hold two numbers, as 1, 2, 2 do.
    if (numbers.size() < 3) {
        return std::nullopt;
    }
    TNumberedSeries series;
    series.First = Names[numbers.front().Index];
    series.Last = Names[numbers.back().Index];
    // For 1, 2, 5 this is 5 - 1 + 1 - 3 = 2, the numbers 3 and 4.
    series.Missing = numbers.back().Number - numbers.front().Number + 1 - numbers.size();
    // Both loops stop at Few, so a gap of billions is not walked through. 1, 4, 9 with Few 3 gives
    // 2, 3, 5.
    for (size_t k = 1; k < numbers.size() && series.FirstMissing.size() < Few; ++k) {
        for (uint64_t m = numbers[k - 1].Number + 1;
             m < numbers[k].Number && series.FirstMissing.size() < Few; ++m) {
            series.FirstMissing.push_back(m);
        }
    }
    return series;
}

std::string MissingNumbersNote(const TNumberedSeries& Series) {
    if (Series.Missing == 0) {
        return {};
    }
    std::string text = "The frames are the numbered series " + ShownName(Series.First) + " to " +
                       ShownName(Series.Last) + " with " + std::to_string(Series.Missing) +
                       (Series.Missing == 1 ? " number" : " numbers") + " missing: ";
    for (size_t k = 0; k < Series.FirstMissing.size(); ++k) {
        text += (k == 0 ? "" : ", ") + std::to_string(Series.FirstMissing[k]);
    }
    // With 12 missing and 5 listed, the text ends in "and 7 more".
    if (Series.Missing > Series.FirstMissing.size()) {
        text += " and " + std::to_string(Series.Missing - Series.FirstMissing.size()) + " more";
    }
    return text + ".";
}
