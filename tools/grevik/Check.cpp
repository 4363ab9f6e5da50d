/*
 * Tests one basic-data record against a fixed table of relations between its fields and words the
 * findings as text or JSON. checkRecord passes each relation to evaluate, which reads the fields
 * in the listed order and hands them to the test for the relation's kind; the test reports through
 * an Outcome. Warnings and skipped relations are kept in separate lists, while a relation that
 * holds leaves no entry and is only counted. A field holding 0 counts as not given throughout, and
 * the table itself is checked while compiling.
 */
#include "Check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace grevik {

using QuellarSpace::kBasicDataColumns;
using QuellarSpace::memberName;
using QuellarSpace::RowRecord;

namespace {

// The column-table index of a member. Evaluated at compile time, so that a relation naming a
// field the column table lacks does not compile.
consteval size_t columnOf(std::string_view member) {
    // The index returned is what valueOf later uses to find the column again, so both must look at
    // the same table.
    for (size_t i = 0; i < kBasicDataColumns.size(); ++i) {
        if (memberName(kBasicDataColumns[i]) == member) return i;
    }
    // Reached only when no name matched. A throw cannot be part of a constant evaluation, so this
    // ends the compilation and never happens in a run.
    throw "a relation names a field that the column table lacks";
}

// The fields a relation reads, as column-table indices, in the order the relation lists them.
class FieldList {
public:
    // at() rather than [] makes a list longer than the column table a compile error as well.
    consteval FieldList(std::initializer_list<std::string_view> members) {
        for (const std::string_view member : members) indices_.at(count_++) = columnOf(member);
    }
    constexpr const size_t* begin() const { return indices_.data(); }
    // Ends at count_, not at the end of the array: the slots left over hold 0, which is itself a
    // valid column index and would read as the first column.
    constexpr const size_t* end() const { return indices_.data() + count_; }

private:
    std::array<size_t, kBasicDataColumns.size()> indices_{};
    size_t count_ = 0;
};

// The position of a field carries meaning: sum takes its total from the front, and atMost, below
// and magnitude take their bound from the back. Reordering a list in the table changes what is
// tested.
enum class Kind {
    sum,          // the first field is the sum of the others, within a relative tolerance
    ascending,    // the fields given do not decrease in the order listed
    atMost,       // each of the fields is at most the last one
    below,        // each of the fields is below `factor` times the last one
    magnitude,    // as below, for fields whose failure points at a misplaced decimal point
    fraction,     // each field given is above 0 and at most 1
    notNegative,  // each field is 0 or above
};

// The factor scales the bound in testBound. formula shows it only for below and magnitude, so an
// atMost relation has to leave it at 1 for its printed test to match the one made.
struct Test {
    Kind kind;
    double factor = 1;
};

// One row of the table. Only the sum test compares against the tolerance, a fraction of the sum:
// 0.05 lets the total be 5% off. The other kinds carry 0, which still goes into their findings.
struct Relation {
    std::string_view name;
    FieldList fields;
    Test test;
    double tolerance;
    std::string_view reason;
};

// clang-format off
constexpr Relation kRelations[] = {
    {"displacement",
     {"DesignDraughtDisplace", "LightShipWeight", "DesignDraughtDeadweight"},
     {Kind::sum}, 0.05,
     "a floating ship displaces its own weight and what it carries; 5% lets a displacement given "
     "as a volume of sea water (2.5% below its mass) pass"},
    {"draught order",
     {"BallastDraught", "DesignDraught", "ScantlingDraught"},
     {Kind::ascending}, 0,
     "in ballast a ship floats higher than at its design draught, and the scantling draught is the "
     "deepest its structure is built for"},
    {"full-load draught",
     {"FullLoadDraught", "ScantlingDraught"},
     {Kind::atMost}, 0,
     "no loading takes the ship deeper than its structure is built for"},
    {"draughts below the depth",
     {"BallastDraught", "DesignDraught", "EmeBallDraught", "FPMinDraught", "FPSlamDraughtEmpty",
      "FPSlamDraughtFull", "FullLoadDraught", "HeavyBallastDraught", "MinimumDraughtAP",
      "MinimumDraughtFP", "ScantlingDraught", "SummerLoadLDraught", "MouldedDepth"},
     {Kind::below}, 0,
     "at a draught as deep as the hull the deck is under water"},
    {"lengths within the length overall",
     {"LPP", "LWL", "RuleLength", "LengthOverall"},
     {Kind::atMost}, 0,
     "the length overall is the whole length of the hull"},
    {"form coefficients",
     {"BlockCoefficient", "BlockCoefficient_Tbal", "WaterlineCoefficient_Tbal",
      "WaterlineCoefficient_Tsc"},
     {Kind::fraction}, 0,
     "a form coefficient is the part of its enclosing box or rectangle that the hull fills"},
    {"sizes not negative",
     {"LPP", "LWL", "LengthOverall", "RuleLength", "Freeboardlength", "MouldedBreadth",
      "MouldedDepth", "BallastDraught", "DesignDraught", "EmeBallDraught", "FPMinDraught",
      "FPSlamDraughtEmpty", "FPSlamDraughtFull", "FullLoadDraught", "HeavyBallastDraught",
      "MinimumDraughtAP", "MinimumDraughtFP", "ScantlingDraught", "SummerLoadLDraught",
      "LightShipWeight", "DesignDraughtDeadweight", "DesignDraughtDisplace", "SummerDeadweight",
      "MldDsipAtSD", "Keelthick", "OuterPlaThick", "DesignSpeed"},
     {Kind::notNegative}, 0,
     "lengths, breadth, depth, draughts, weights, thicknesses and speed are sizes"},
    {"breadth below the length",
     {"MouldedBreadth", "LPP"},
     {Kind::magnitude}, 0,
     "every hull is longer between its perpendiculars than it is broad"},
    {"length below 20 breadths",
     {"LPP", "MouldedBreadth"},
     {Kind::magnitude, 20}, 0,
     "hulls are 2 to 12 breadths long, so a length typed ten times too long passes 20"},
    {"depth below 1.5 breadths",
     {"MouldedDepth", "MouldedBreadth"},
     {Kind::magnitude, 1.5}, 0,
     "hulls are a sixth to about one breadth deep (car carriers to their upper deck), so a depth "
     "typed ten times too deep passes 1.5"},
};
// clang-format on

constexpr bool skipsNegatives(Kind kind) {
    // The two kinds excluded here go through testEach, which reports a negative value itself. The
    // rest drop it through usable.
    return kind != Kind::fraction && kind != Kind::notNegative;
}

// Relations other than the sign and range checks skip a negative value and leave it to the sign
// check, so that one wrong sign gives one warning; that needs the sign check to read each of their
// fields.
consteval bool signCheckCoversTheRest() {
    // Should the table hold several sign relations, the last one is the one searched; without any,
    // the check fails.
    const Relation* sign = nullptr;
    for (const Relation& relation : kRelations) {
        if (relation.test.kind == Kind::notNegative) sign = &relation;
    }
    if (sign == nullptr) return false;
    for (const Relation& relation : kRelations) {
        if (!skipsNegatives(relation.test.kind)) continue;
        for (const size_t field : relation.fields) {
            if (std::find(sign->fields.begin(), sign->fields.end(), field) == sign->fields.end())
                return false;
        }
    }
    return true;
}
// A field added to a bound, order or sum relation must also be added to "sizes not negative", or
// the build stops here. Otherwise a negative value in it would be skipped with a promise of a
// warning that never comes.
static_assert(signCheckCoversTheRest());

using Value = FieldValue;

// The type code decides which of the column's two member pointers is followed. Integers are
// widened to double so that the tests handle one type, while the text for messages is made from
// the column itself.
Value valueOf(const BasicDataDAO& data, size_t index) {
    const BasicDataColumn& column = kBasicDataColumns[index];
    const double number =
        column.typeCode == RowRecord::kInteger ? double(data.*column.integer) : data.*column.real;
    return {memberName(column), number, valueText(data, column)};
}

// Computed figures (sums, margins, ratios) to a few significant digits: 12.95 - 12.8 is
// 0.149999999999999 in full, and the person reading wants 0.15.
std::string figure(double value, int digits = 6) {
    // With 6 digits the longest results look like -1.23457e-308, 13 characters, so 32 is ample; a
    // caller asking for many more digits must stay within it.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    // to_chars writes no terminating zero, so the end pointer gives the length.
    return std::string(buffer, result.ptr);
}

// The figure as a JSON number: the same digits as in the message.
double rounded(double value) {
    // Going through the text is what keeps both in step: 1234567.8 becomes "1.23457e+06" and comes
    // back as 1234570.
    const std::string text = figure(value);
    double result = value;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// Uses the field's own text, not figure, so a stored value is never shown rounded to six digits.
std::string named(const Value& value) { return std::string(value.member) + " " + value.text; }

// The pointers lead into the given vector and hold only while it stays alive and unchanged;
// evaluate keeps it so for the length of a test.
std::vector<const Value*> pointersTo(const std::vector<Value>& values) {
    std::vector<const Value*> pointers;
    for (const Value& value : values) pointers.push_back(&value);
    return pointers;
}

// Joins member names only, without their values; no values give an empty string.
std::string joined(const std::vector<const Value*>& values, std::string_view separator) {
    std::string out;
    for (const Value* value : values) {
        if (!out.empty()) out += separator;
        out += value->member;
    }
    return out;
}

// Words the test with its field names, for example "LPP < 20 * MouldedBreadth" for magnitude with
// factor 20. It needs at least one value, since it takes the front and back without asking.
std::string formula(const Relation& relation, const std::vector<Value>& values) {
    const std::vector<const Value*> all = pointersTo(values);
    const std::vector<const Value*> first(all.begin(), all.end() - 1);
    const std::string last(values.back().member);
    switch (relation.test.kind) {
        case Kind::sum:
            return std::string(values.front().member) + " = " +
                   joined({all.begin() + 1, all.end()}, " + ") + " (within " +
                   figure(relation.tolerance * 100) + "%)";
        case Kind::ascending:
            return joined(all, " <= ");
        case Kind::atMost:
            return joined(first, ", ") + " <= " + last;
        case Kind::below:
        case Kind::magnitude:
            return joined(first, ", ") + " < " +
                   (relation.test.factor == 1 ? "" : figure(relation.test.factor) + " * ") + last;
        case Kind::fraction:
            return "0 < " + joined(all, ", ") + " <= 1";
        case Kind::notNegative:
            return joined(all, ", ") + " >= 0";
    }
    return {};
}

// Collects what one relation finds wrong, or why it cannot be tested.
class Outcome {
public:
    // A test that reports nothing leaves the status at held, so passing needs no call.
    enum class Status { held, warning, skipped };

    // The test's wording is filled in before any testing, so a skipped relation shows what it
    // would have compared.
    Outcome(const Relation& relation, const std::vector<Value>& values)
        : fieldCount_(values.size()) {
        finding_.relation = relation.name;
        finding_.test = formula(relation, values);
        finding_.tolerance = relation.tolerance;
        finding_.reason = relation.reason;
    }

    // May be called several times for one relation: the messages are strung together with "; " and
    // the largest margin is kept, so excesses of 0.2 and 0.5 give 0.5. A margin is a fraction for
    // sum and a plain difference for the other kinds. A failure without a margin leaves an earlier
    // one in place.
    void fail(const std::string& what, std::optional<double> margin,
              const std::vector<const Value*>& involved) {
        status_ = Status::warning;
        if (!finding_.message.empty()) finding_.message += "; ";
        finding_.message += what;
        if (margin && (!finding_.margin || *margin > *finding_.margin)) finding_.margin = margin;
        for (const Value* value : involved) mention(*value);
    }

    // A relation is skipped for the fields it needs that hold 0 (not given) or a negative value
    // (which the sign check reports).
    void skip(const std::vector<const Value*>& unusable) {
        // For use instead of fail, not after it: this replaces the status and can overwrite the
        // message.
        status_ = Status::skipped;
        std::vector<const Value*> zero;
        std::vector<const Value*> negative;
        // The conditional yields one of the two vectors itself, not a copy, so push_back reaches
        // the right list.
        for (const Value* value : unusable) (value->number == 0 ? zero : negative).push_back(value);
        std::string& message = finding_.message;
        // Only when every field of the relation is 0 does the short wording replace the names; a
        // relation of one field still names it.
        if (zero.size() == fieldCount_ && fieldCount_ > 1) {
            message = "all its fields hold 0 (not given)";
        } else if (!zero.empty()) {
            message =
                joined(zero, ", ") + (zero.size() == 1 ? " holds" : " hold") + " 0 (not given)";
        }
        // Zeros and negatives can occur together, giving for example "LWL holds 0 (not given); LPP
        // is negative (a warning of its own)".
        if (!negative.empty()) {
            if (!message.empty()) message += "; ";
            message += joined(negative, ", ") + (negative.size() == 1 ? " is" : " are") +
                       " negative (a warning of its own)";
        }
        for (const Value* value : unusable) mention(*value);
    }

    Status status() const { return status_; }
    // Not const, so that evaluate can extend the message and checkRecord can move the finding out.
    Finding& finding() { return finding_; }

private:
    // Lists each field once, in the order first involved. Draughts of 14, 13 and 12 fail as two
    // pairs that share the middle one, which must not appear twice.
    void mention(const Value& value) {
        for (const Value& mentioned : finding_.fields) {
            if (mentioned.member == value.member) return;
        }
        finding_.fields.push_back(value);
    }

    size_t fieldCount_;
    Status status_ = Status::held;
    Finding finding_;
};

// Zero is not given and a negative is left to the sign check. Values that are not finite have been
// turned away by evaluate before this is asked.
bool usable(const Value& value) { return value.number > 0; }

// A sum means nothing with a term missing, so one unusable field is enough to skip the relation.
void testSum(const Relation& relation, const std::vector<Value>& values, Outcome& outcome) {
    std::vector<const Value*> unusable;
    for (const Value& value : values) {
        if (!usable(value)) unusable.push_back(&value);
    }
    if (!unusable.empty()) return outcome.skip(unusable);
    double sum = 0;
    std::string terms;
    for (auto value = values.begin() + 1; value != values.end(); ++value) {
        sum += value->number;
        terms += (terms.empty() ? "" : " + ") + named(*value);
    }
    const Value& total = values.front();
    // All terms are above 0 by now, so the division is defined. The difference is relative to the
    // sum, not to the stated total: 10000 against 3000 + 6000 is off by 1000 / 9000, reported as
    // 11.1%.
    const double off = std::fabs(total.number - sum) / sum;
    if (off <= relation.tolerance) return;
    outcome.fail(named(total) + " differs from " + terms + " = " + figure(sum) + " by " +
                     figure(off * 100, 3) + "%, more than " + figure(relation.tolerance * 100) +
                     "%",
                 off, pointersTo(values));
}

// Compares neighbours among the given fields only, so a gap is bridged: with 10, 0 and 9 the first
// is held against the third and fails by 1. Equal neighbours pass.
void testAscending(const std::vector<Value>& values, Outcome& outcome) {
    std::vector<const Value*> given;
    std::vector<const Value*> unusable;
    for (const Value& value : values) (usable(value) ? given : unusable).push_back(&value);
    // With fewer than two given there is no pair to compare. Otherwise missing fields go
    // unmentioned.
    if (given.size() < 2) return outcome.skip(unusable);
    for (size_t i = 0; i + 1 < given.size(); ++i) {
        const Value& low = *given[i];
        const Value& high = *given[i + 1];
        if (low.number > high.number) {
            outcome.fail(
                named(low) + " is above " + named(high) + " by " + figure(low.number - high.number),
                low.number - high.number, {&low, &high});
        }
    }
}

// atMost, below and magnitude: each field against the last one.
void testBound(const Relation& relation, const std::vector<Value>& values, Outcome& outcome) {
    const Value& bound = values.back();
    std::vector<const Value*> given;
    std::vector<const Value*> unusable;
    for (auto value = values.begin(); value != values.end() - 1; ++value) {
        (usable(*value) ? given : unusable).push_back(&*value);
    }
    std::vector<const Value*> missing;
    // Fields that are not given matter only when none is left to test; as long as one is usable
    // the others are passed over silently. The bound is needed in every case.
    if (given.empty()) missing = unusable;
    if (!usable(bound)) missing.push_back(&bound);
    if (!missing.empty()) return outcome.skip(missing);
    const double factor = relation.test.factor;
    const double limit = factor * bound.number;
    for (const Value* value : given) {
        // The excess over the limit. At exactly 0 atMost passes, while below and magnitude fail,
        // hence the two different comparisons that follow.
        const double over = value->number - limit;
        if (relation.test.kind == Kind::atMost) {
            if (over > 0) {
                outcome.fail(named(*value) + " is above " + named(bound) + " by " + figure(over),
                             over, {value, &bound});
            }
        } else if (over >= 0) {
            // A length of 200 on a breadth of 10 with factor 20 gives a limit of 200 and an excess
            // of 0: the message says "20 times", and the "(by ...)" part is left out because there
            // is no amount to name.
            std::string what = named(*value) + " is ";
            if (factor != 1) {
                what += figure(value->number / bound.number, 3) + " times " + named(bound) +
                        ", not below " + figure(factor) + " times";
            } else {
                what += "not below " + named(bound);
            }
            if (over > 0) what += " (by " + figure(over) + ")";
            outcome.fail(what, over, {value, &bound});
        }
    }
}

// Judges each field by itself, so some may fail while others pass. Unlike the other tests it
// reports negatives, with their distance from 0 as the margin.
void testEach(const Relation& relation, const std::vector<Value>& values, Outcome& outcome) {
    bool anyGiven = false;
    for (const Value& value : values) {
        // Passed over even for a fraction, whose formula says "0 <": a coefficient of 0 is one not
        // given. Only when all are 0 is the relation skipped.
        if (value.number == 0) continue;
        anyGiven = true;
        if (value.number < 0) {
            outcome.fail(named(value) + (relation.test.kind == Kind::fraction
                                             ? " is below 0 by " + figure(-value.number)
                                             : " is negative"),
                         -value.number, {&value});
        } else if (relation.test.kind == Kind::fraction && value.number > 1) {
            outcome.fail(named(value) + " is above 1 by " + figure(value.number - 1),
                         value.number - 1, {&value});
        }
    }
    if (!anyGiven) outcome.skip(pointersTo(values));
}

// Values are collected in the relation's order because the tests find the total or bound by
// position. The Outcome copies the values it mentions, so it can be returned after this vector is
// gone.
Outcome evaluate(const Relation& relation, const BasicDataDAO& data) {
    std::vector<Value> values;
    for (const size_t index : relation.fields) values.push_back(valueOf(data, index));
    Outcome outcome(relation, values);
    // Only a host program can store an infinity or NaN; no comparison with one means anything.
    bool finite = true;
    // Runs through all the values, so that each one that is not finite is named, before giving up
    // on the test itself.
    for (const Value& value : values) {
        if (!std::isfinite(value.number)) {
            outcome.fail(named(value) + " is not a finite number", std::nullopt, {&value});
            finite = false;
        }
    }
    if (!finite) return outcome;
    switch (relation.test.kind) {
        case Kind::sum:
            testSum(relation, values, outcome);
            break;
        case Kind::ascending:
            testAscending(values, outcome);
            break;
        case Kind::atMost:
        case Kind::below:
        case Kind::magnitude:
            testBound(relation, values, outcome);
            break;
        case Kind::fraction:
        case Kind::notNegative:
            testEach(relation, values, outcome);
            break;
    }
    // Added once after the test has finished, however many fields failed, and not for values that
    // are not finite, which returned earlier.
    if (outcome.status() == Outcome::Status::warning && relation.test.kind == Kind::magnitude) {
        outcome.finding().message +=
            "; a decimal point may be misplaced, or the value is not in metres";
    }
    return outcome;
}

// ordered_json keeps keys in the order of insertion, so the assignments here fix the order of the
// output.
nlohmann::ordered_json jsonOf(const Finding& finding, std::string_view status) {
    nlohmann::ordered_json object;
    object["relation"] = finding.relation;
    object["status"] = status;
    object["test"] = finding.test;
    object["tolerance"] = finding.tolerance;
    // Made an object explicitly: a default-constructed value would go out as null if no field were
    // added.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const Value& field : finding.fields) {
        // JSON has no infinities or NaN; such a value goes out as its text in a string.
        if (std::isfinite(field.number)) {
            fields[std::string(field.member)] = field.number;
        } else {
            fields[std::string(field.member)] = field.text;
        }
    }
    object["fields"] = std::move(fields);
    // A finding without a margin, such as a skipped one, gives null. Field values above keep their
    // full precision; only this computed figure is rounded.
    object["margin"] = finding.margin ? nlohmann::ordered_json(rounded(*finding.margin)) : nullptr;
    object["message"] = finding.message;
    object["reason"] = finding.reason;
    return object;
}

std::string plural(size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

Verdict checkRecord(const BasicDataDAO& data) {
    Verdict verdict;
    // Looks at the whole column table, not only at fields that some relation reads. The relations
    // are still run when it is true, and then all end up skipped.
    verdict.noParticulars =
        std::all_of(kBasicDataColumns.begin(), kBasicDataColumns.end(), [&data](const auto& c) {
            return c.typeCode == RowRecord::kInteger ? data.*c.integer == 0 : data.*c.real == 0;
        });
    for (const Relation& relation : kRelations) {
        ++verdict.relations;
        Outcome outcome = evaluate(relation, data);
        if (outcome.status() == Outcome::Status::warning) {
            verdict.warnings.push_back(std::move(outcome.finding()));
        } else if (outcome.status() == Outcome::Status::skipped) {
            verdict.skipped.push_back(std::move(outcome.finding()));
        }
    }
    return verdict;
}

// One line for each warning, each with its own newline; an empty string when there are none.
std::string warningLines(const Verdict& verdict) {
    std::string out;
    for (const Finding& warning : verdict.warnings) {
        out += "warning: " + std::string(warning.relation) + ": " + warning.message + "\n";
    }
    return out;
}

std::string verdictText(const Verdict& verdict) {
    // Answers before the skipped list is written, which for an empty record would repeat the same
    // reason for every relation.
    if (verdict.noParticulars) {
        return "nothing to check: every field of the record holds 0 (not given); grevik set gives "
               "them values\n";
    }
    std::string out = warningLines(verdict);
    for (const Finding& skipped : verdict.skipped) {
        out += "skipped: " + std::string(skipped.relation) + ": " + skipped.message + "\n";
    }
    // Happens when values are present but none lets a relation be tested, for example when the
    // only fields given are ones that no relation reads.
    if (verdict.skipped.size() == verdict.relations) {
        return out + "nothing to check: each relation needs a field that holds 0 (not given)\n";
    }
    // A relation is in at most one of the two lists, so this cannot fall below 0: 10 relations
    // with 2 warnings and 3 skipped leave 5 that hold.
    const size_t held = verdict.relations - verdict.warnings.size() - verdict.skipped.size();
    out += plural(verdict.relations, "relation", "relations") + ": " + std::to_string(held) +
           " hold, " + plural(verdict.warnings.size(), "warning", "warnings") + ", " +
           std::to_string(verdict.skipped.size()) + " skipped\n";
    return out;
}

// An array with one object per line, warnings before skipped relations. Relations that hold do not
// appear, so "[]" means that all of them hold.
std::string verdictJson(const Verdict& verdict) {
    std::vector<std::string> lines;
    for (const Finding& warning : verdict.warnings) {
        lines.push_back(jsonOf(warning, "warning").dump());
    }
    for (const Finding& skipped : verdict.skipped) {
        lines.push_back(jsonOf(skipped, "skipped").dump());
    }
    if (lines.empty()) return "[]\n";
    std::string out = "[\n";
    for (const std::string& line : lines) {
        // Compares addresses, not text, to find the last element, so an equal line earlier in the
        // list still gets its comma.
        out += "  " + line + (&line == &lines.back() ? "\n" : ",\n");
    }
    return out + "]\n";
}

}  // namespace grevik
