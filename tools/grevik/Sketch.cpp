#include "Sketch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "Meanings.h"

namespace grevik {

using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;

namespace {

using Length = double BasicDataDAO::*;

constexpr const char* kInk = "#222222";
constexpr const char* kWater = "#1f5fbf";
constexpr const char* kWarning = "#d00000";
constexpr const char* kNote = "#666666";
constexpr const char* kHull = "#e8e8e8";

// The canvas has a fixed width and grows downwards. Each view draws in an area of its own, with
// columns of labels on either side.
constexpr double kWidth = 1200;
constexpr double kAreaLeft = 210;
constexpr double kProfileWidth = 760;
constexpr double kSectionWidth = 300;
constexpr double kViewHeight = 200;
constexpr double kLeftColumn = 180;    // right edge of the labels left of an area
constexpr double kRightColumn = 1010;  // left edge of the labels right of the profile
constexpr double kLineHeight = 15;     // of stacked labels and of lines of text
constexpr size_t kWrapColumns = 140;   // of a message written below the views

// The profile's lengths, top row first.
constexpr Length kLengths[] = {&BasicDataDAO::LengthOverall, &BasicDataDAO::LWL,
                               &BasicDataDAO::LPP};
// Draughts of the whole ship, drawn as waterlines along the hull.
constexpr Length kLevelDraughts[] = {
    &BasicDataDAO::BallastDraught,   &BasicDataDAO::DeepestEquilibriumWaterline,
    &BasicDataDAO::DesignDraught,    &BasicDataDAO::EmeBallDraught,
    &BasicDataDAO::FullLoadDraught,  &BasicDataDAO::HeavyBallastDraught,
    &BasicDataDAO::ScantlingDraught, &BasicDataDAO::SummerLoadLDraught};
// Draughts at the forward and at the aft perpendicular, drawn as short waterlines at that end.
constexpr Length kForwardDraughts[] = {
    &BasicDataDAO::FPMinDraught, &BasicDataDAO::FPSlamDraughtEmpty,
    &BasicDataDAO::FPSlamDraughtFull, &BasicDataDAO::MinimumDraughtFP};
constexpr Length kAftDraughts[] = {&BasicDataDAO::MinimumDraughtAP};
constexpr Length kBreadthAndDepth[] = {&BasicDataDAO::MouldedBreadth, &BasicDataDAO::MouldedDepth};

const BasicDataColumn& columnOf(Length member) {
    for (const BasicDataColumn& column : kBasicDataColumns) {
        if (column.real == member) return column;
    }
    throw std::logic_error("a drawn member that the column table lacks");
}

std::string_view nameOf(Length member) { return memberName(columnOf(member)); }

// A coordinate, to a tenth of a pixel.
std::string num(double value) {
    if (!std::isfinite(value)) value = 0;  // only from a scale that a size too small for it made
    char buffer[32];
    const double rounded = std::round(value * 10) / 10;
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0 : rounded);
    return std::string(buffer, result.ptr);
}

std::string xml(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Pixels per metre that fit `metres` into `pixels`, finite even for a size too small to draw.
double fit(double pixels, double metres) {
    return std::min(pixels / metres, std::numeric_limits<double>::max());
}

// A round length (1, 2 or 5 times a power of ten) of about 100 pixels at `scale`, and its text.
std::pair<double, std::string> scaleBar(double scale) {
    const double metres = 100 / scale;
    const double power = std::pow(10.0, std::floor(std::log10(metres)));
    double bar = power;
    for (const double step : {2.0, 5.0, 10.0}) {
        if (step * power <= metres) bar = step * power;
    }
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, bar, std::chars_format::general, 6);
    return {bar, std::string(buffer, result.ptr) + " m"};
}

// Splits a message into lines of at most kWrapColumns characters at spaces.
std::vector<std::string> wrapped(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (text.size() - start > kWrapColumns) {
        size_t cut = text.rfind(' ', start + kWrapColumns);
        if (cut == std::string::npos || cut <= start) cut = start + kWrapColumns;
        lines.push_back(text.substr(start, cut - start));
        start = text[cut] == ' ' ? cut + 1 : cut;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// A member as the sketch draws it.
struct Drawn {
    std::string_view name;
    double value;
    bool warned;
    std::string label;  // "DesignDraught 11.5 m"
};

// A label in a column beside a view, tied to the point it names by a leader line.
struct Label {
    std::string id;
    bool warned;
    std::string text;
    double fromX, fromY;  // the point named
    double y = 0;         // of the label, once the column is laid out
};

class Sketch {
public:
    Sketch(const BasicDataDAO& record, const Verdict& verdict)
        : record_(record), verdict_(verdict) {
        for (const Finding& warning : verdict.warnings) {
            for (const FieldValue& field : warning.fields) warned_.push_back(field.member);
        }
    }

    std::string svg() {
        text(20, 28,
             "Basic data, record ID " + std::to_string(record_.ID) +
                 ": profile and midship section, each to its own scale",
             kInk, "start", 16, true);
        double y = profile(70);
        // Labels are about 7 pixels a character wide.
        width_ = std::max(kWidth, kRightColumn + 7 * double(longestRightLabel_) + 20);
        y = section(y + 30);
        y = notes(y + 10);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
               num(width_) + "\" height=\"" + num(y) + "\" viewBox=\"0 0 " + num(width_) + " " +
               num(y) +
               "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" "
               "height=\"100%\" fill=\"#ffffff\"/>\n" +
               body_ + "</svg>\n";
    }

private:
    // The member when it is drawn: a finite number above 0. Others are left out: 0 means not
    // given, and check warns about a negative or infinite size.
    std::optional<Drawn> given(Length member) const {
        const double value = record_.*member;
        if (!std::isfinite(value) || value <= 0) return std::nullopt;
        const BasicDataColumn& column = columnOf(member);
        const std::string_view name = memberName(column);
        const bool warned = std::find(warned_.begin(), warned_.end(), name) != warned_.end();
        // The label: name, the library's text of the value, unit.
        return Drawn{name, value, warned,
                     std::string(name) + " " + valueText(record_, column) +
                         (unitOf(column).empty() ? "" : " " + std::string(unitOf(column)))};
    }

    template <size_t N>
    std::vector<Drawn> givenOf(const Length (&members)[N]) const {
        std::vector<Drawn> out;
        for (const Length member : members) {
            if (auto drawn = given(member)) out.push_back(std::move(*drawn));
        }
        return out;
    }

    static const char* colour(bool warned, const char* otherwise) {
        return warned ? kWarning : otherwise;
    }

    void open(const std::string& id, bool warned, std::string_view kind) {
        body_ += "<g id=\"" + xml(id) + "\" class=\"" + std::string(kind) +
                 (warned ? " warning" : "") + "\">\n";
    }
    void close() { body_ += "</g>\n"; }

    void line(double x1, double y1, double x2, double y2, const char* stroke, double width = 1,
              const char* dash = nullptr) {
        body_ += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) +
                 "\" y2=\"" + num(y2) + "\" stroke=\"" + stroke + "\" stroke-width=\"" +
                 num(width) + "\"" +
                 (dash ? std::string(" stroke-dasharray=\"") + dash + "\"" : "") + "/>\n";
    }

    void text(double x, double y, const std::string& content, const char* fill,
              const char* anchor = "start", double size = 12, bool bold = false) {
        body_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" fill=\"" + fill +
                 "\" text-anchor=\"" + anchor + "\"" +
                 (size != 12 ? " font-size=\"" + num(size) + "\"" : "") +
                 (bold ? " font-weight=\"bold\"" : "") + ">" + xml(content) + "</text>\n";
    }

    // A dimension line between two points, with a tick across each end.
    void dimension(double x1, double y1, double x2, double y2, const char* stroke) {
        line(x1, y1, x2, y2, stroke);
        const bool across = y1 == y2;
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            if (across) {
                line(x, y - 5, x, y + 5, stroke);
            } else {
                line(x - 5, y, x + 5, y, stroke);
            }
        }
    }

    void viewTitle(double y, const std::string& title, double scale) {
        text(20, y, title, kInk, "start", 14, true);
        const auto [bar, barText] = scaleBar(scale);
        const double x = 20;
        dimension(x, y + 14, x + bar * scale, y + 14, kInk);
        text(x + bar * scale + 8, y + 18, barText, kInk);
    }

    // Lays out a column of labels from the height of the points they name, pushing each below
    // the one above it where they would overlap, and draws them with their leader lines.
    void column(std::vector<Label>& labels, double x, const char* anchor) {
        std::stable_sort(labels.begin(), labels.end(),
                         [](const Label& a, const Label& b) { return a.fromY < b.fromY; });
        double last = -1e9;
        double pushed = 0;
        for (Label& label : labels) {
            label.y = std::max(label.fromY, last + kLineHeight);
            pushed += label.y - label.fromY;
            last = label.y;
        }
        // Labels pushed down are raised together by half their mean push, which keeps leader
        // lines short on both sides of a crowd.
        const double raise = labels.empty() ? 0 : pushed / double(labels.size()) / 2;
        for (Label& label : labels) {
            label.y -= raise;
            open(label.id + "-label", label.warned, "label");
            const char* ink = colour(label.warned, kInk);
            const double end = std::string_view(anchor) == "end" ? x + 4 : x - 4;
            line(label.fromX, label.fromY, end, label.y, colour(label.warned, kNote), 0.5);
            text(x, label.y + 4, label.text, ink, anchor);
            close();
        }
    }

    double columnBottom(const std::vector<Label>& labels) const {
        double bottom = 0;
        for (const Label& label : labels) bottom = std::max(bottom, label.y + 8);
        return bottom;
    }

    // The side view: lengths below the hull, the depth at its aft end, the draughts as
    // waterlines. Returns the lowest height used.
    double profile(double top) {
        const std::vector<Drawn> lengths = givenOf(kLengths);
        const std::vector<Drawn> level = givenOf(kLevelDraughts);
        const std::vector<Drawn> forward = givenOf(kForwardDraughts);
        const std::vector<Drawn> aft = givenOf(kAftDraughts);
        const std::optional<Drawn> depth = given(&BasicDataDAO::MouldedDepth);
        double longest = 0;
        for (const Drawn& length : lengths) longest = std::max(longest, length.value);
        double highest = depth ? depth->value : 0;
        for (const auto* draughts : {&level, &forward, &aft}) {
            for (const Drawn& draught : *draughts) highest = std::max(highest, draught.value);
        }
        if (longest == 0 && highest == 0) {
            text(20, top, "Profile: the record gives no length, depth or draught.", kNote);
            return top + 10;
        }
        double scale = longest > 0 ? fit(kProfileWidth, longest) : fit(kViewHeight, highest);
        if (highest > 0) scale = std::min(scale, fit(kViewHeight, highest));
        viewTitle(top, "Profile", scale);
        top += 50;

        // Lengths are centred on one another: the record gives no positions along the hull.
        const double middle = kAreaLeft + kProfileWidth / 2;
        const std::optional<Drawn> overall = given(&BasicDataDAO::LengthOverall);
        const double hull = overall ? overall->value : longest;
        const double aftEnd = hull > 0 ? middle - hull * scale / 2 : kAreaLeft;
        const double foreEnd = hull > 0 ? middle + hull * scale / 2 : kAreaLeft + kProfileWidth;
        const double base = top + highest * scale;
        const auto at = [&](double height) { return base - height * scale; };

        if (depth && hull > 0) {
            const double l = foreEnd - aftEnd;
            const double d = depth->value * scale;
            // A plain outline with a raked stem and a transom; only its length and depth are data.
            const std::pair<double, double> outline[] = {
                {0, 1}, {1, 1}, {0.97, 0.35}, {0.94, 0}, {0.06, 0}, {0.03, 0.3}, {0, 0.55}};
            std::string points;
            for (const auto& [u, v] : outline) {
                points +=
                    (points.empty() ? "" : " ") + num(aftEnd + u * l) + "," + num(base - v * d);
            }
            body_ += "<polygon id=\"profile-hull\" points=\"" + points + "\" fill=\"" + kHull +
                     "\" stroke=\"" + kInk + "\"/>\n";
        }
        std::vector<Label> left;
        std::vector<Label> right;
        if (depth) {
            const char* ink = colour(depth->warned, kInk);
            const double x = aftEnd - 20;
            open("profile-MouldedDepth", depth->warned, "depth");
            dimension(x, base, x, at(depth->value), ink);
            close();
            left.push_back(
                {"profile-MouldedDepth", depth->warned, depth->label, x, at(depth->value / 2)});
        }
        const double hullPixels = foreEnd - aftEnd;
        const auto waterline = [&](const Drawn& draught, double from, double to, bool toLeft) {
            const std::string id = "profile-" + std::string(draught.name);
            open(id, draught.warned, "waterline");
            line(from, at(draught.value), to, at(draught.value), colour(draught.warned, kWater),
                 1.5);
            close();
            (toLeft ? left : right)
                .push_back(
                    {id, draught.warned, draught.label, toLeft ? from : to, at(draught.value)});
        };
        for (const Drawn& draught : level) waterline(draught, aftEnd - 8, foreEnd + 8, false);
        for (const Drawn& draught : forward) {
            waterline(draught, foreEnd - 0.15 * hullPixels, foreEnd + 8, false);
        }
        for (const Drawn& draught : aft) {
            waterline(draught, aftEnd - 8, aftEnd + 0.15 * hullPixels, true);
        }
        double y = base + 30;
        for (const Drawn& length : lengths) {
            const char* ink = colour(length.warned, kInk);
            const double half = length.value * scale / 2;
            open("profile-" + std::string(length.name), length.warned, "length");
            dimension(middle - half, y, middle + half, y, ink);
            text(middle, y - 6, length.label, ink, "middle");
            close();
            y += 30;
        }
        if (lengths.empty()) {
            text(middle, y - 12, "(no length given: the waterlines span a width not to scale)",
                 kNote, "middle", 10);
            y += 6;
        } else if (lengths.size() > 1) {
            text(middle, y - 12, "(lengths centred on one another: the record gives no positions)",
                 kNote, "middle", 10);
            y += 6;
        }
        column(left, kLeftColumn, "end");
        column(right, kRightColumn, "start");
        for (const Label& label : right) {
            longestRightLabel_ = std::max(longestRightLabel_, label.text.size());
        }
        return std::max({y, columnBottom(left), columnBottom(right)});
    }

    // The midship section: breadth, depth and design draught. Returns the lowest height used.
    double section(double top) {
        const std::optional<Drawn> breadth = given(&BasicDataDAO::MouldedBreadth);
        const std::optional<Drawn> depth = given(&BasicDataDAO::MouldedDepth);
        const std::optional<Drawn> draught = given(&BasicDataDAO::DesignDraught);
        const double highest = std::max(depth ? depth->value : 0, draught ? draught->value : 0);
        if (!breadth && highest == 0) {
            text(20, top, "Midship section: the record gives no breadth, depth or design draught.",
                 kNote);
            return top + 10;
        }
        double scale = breadth ? fit(kSectionWidth, breadth->value) : fit(kViewHeight, highest);
        if (highest > 0) scale = std::min(scale, fit(kViewHeight, highest));
        viewTitle(top, "Midship section", scale);
        top += 50;
        const double middle = kAreaLeft + kSectionWidth / 2;
        // Without a breadth the sides stand at a width that is not to scale.
        const double half = breadth ? breadth->value * scale / 2 : kSectionWidth / 4;
        const double base = top + highest * scale;
        const auto at = [&](double height) { return base - height * scale; };
        if (breadth && depth) {
            body_ += "<rect id=\"section-hull\" x=\"" + num(middle - half) + "\" y=\"" +
                     num(at(depth->value)) + "\" width=\"" + num(2 * half) + "\" height=\"" +
                     num(depth->value * scale) + "\" fill=\"" + kHull + "\" stroke=\"" + kInk +
                     "\"/>\n";
        }
        line(middle, base + 10, middle, at(highest) - 10, kNote, 0.5, "8 3 2 3");
        double bottom = base + 10;
        if (!breadth) {
            text(middle, base + 28, "(no breadth given: the sides stand at a width not to scale)",
                 kNote, "middle", 10);
            bottom = base + 34;
        }
        if (breadth) {
            const char* ink = colour(breadth->warned, kInk);
            open("section-MouldedBreadth", breadth->warned, "breadth");
            dimension(middle - half, base + 20, middle + half, base + 20, ink);
            text(middle, base + 36, breadth->label, ink, "middle");
            close();
            bottom = base + 44;
        }
        if (depth) {
            const char* ink = colour(depth->warned, kInk);
            const double x = middle - half - 20;
            open("section-MouldedDepth", depth->warned, "depth");
            dimension(x, base, x, at(depth->value), ink);
            text(x - 8, at(depth->value / 2) + 4, depth->label, ink, "end");
            close();
        }
        if (draught) {
            const char* ink = colour(draught->warned, kWater);
            const double y = at(draught->value);
            open("section-DesignDraught", draught->warned, "waterline");
            line(middle - half - 10, y, middle + half + 10, y, ink, 1.5);
            text(middle + half + 16, y + 4, draught->label, colour(draught->warned, kInk));
            close();
        }
        return bottom;
    }

    // Check's warnings, and the drawable members that are not drawn.
    double notes(double y) {
        y += 10;
        if (verdict_.warnings.empty()) {
            text(20, y, "grevik check warns about nothing in this record.", kInk);
            y += kLineHeight;
        } else {
            text(20, y, "grevik check warns:", kWarning, "start", 12, true);
            y += kLineHeight;
            for (const Finding& warning : verdict_.warnings) {
                std::string id = "warning-" + std::string(warning.relation);
                std::replace(id.begin(), id.end(), ' ', '-');  // ids hold no spaces
                open(id, true, "message");
                bool first = true;
                for (const std::string& part :
                     wrapped(std::string(warning.relation) + ": " + warning.message)) {
                    text(first ? 20 : 36, y, part, kWarning);
                    first = false;
                    y += kLineHeight;
                }
                close();
            }
        }
        std::string zero;
        std::string undrawn;
        for (const std::span<const Length> members :
             {std::span<const Length>(kLengths), std::span<const Length>(kBreadthAndDepth),
              std::span<const Length>(kLevelDraughts), std::span<const Length>(kForwardDraughts),
              std::span<const Length>(kAftDraughts)}) {
            for (const Length member : members) {
                const double value = record_.*member;
                if (value > 0 && std::isfinite(value)) continue;
                std::string& list = value == 0 ? zero : undrawn;
                list += (list.empty() ? "" : ", ") + std::string(nameOf(member));
            }
        }
        y += 6;
        for (const auto& [list, what] :
             {std::pair{&zero, "Not given (0), so not drawn: "},
              std::pair{&undrawn, "Not drawn, being negative or not a finite number: "}}) {
            if (list->empty()) continue;
            for (const std::string& part : wrapped(what + *list)) {
                text(20, y, part, kNote);
                y += kLineHeight;
            }
        }
        return y + 10;
    }

    const BasicDataDAO& record_;
    const Verdict& verdict_;
    std::vector<std::string_view> warned_;
    std::string body_;
    double width_ = kWidth;
    size_t longestRightLabel_ = 0;
};

}  // namespace

std::string sketchSvg(const BasicDataDAO& record, const Verdict& verdict) {
    return Sketch(record, verdict).svg();
}

}  // namespace grevik
