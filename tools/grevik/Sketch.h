// grevik sketch: the basic-data record drawn to scale as an SVG picture, so that a person sees at
// a glance what a table of 44 numbers hides (a ballast draught above the design draught, a depth
// smaller than a draught, a length typed ten times too long).
//
// The profile shows the lengths, the depth and every draught given as a waterline; the midship
// section shows the breadth, the depth and the design draught. Each view is undistorted and has
// a scale bar of its own. A member that holds 0 (not given), a negative one and one that is not a
// finite number are not drawn; what grevik check warns about is drawn in the warning colour and
// its message is written below the views.
//
// sketchSvg reads only its arguments and keeps no state; the text it returns is the caller's.
#pragma once

#include <string>

#include "Check.h"
#include "Fields.h"

namespace grevik {

// The SVG document (UTF-8, ending with a line feed) of `record`, with `verdict`'s warnings, as
// checkRecord gives them for the record. Every element drawn for a member has the id
// "profile-MEMBER" or "section-MEMBER", and the class "warning" when a warning names the member.
std::string sketchSvg(const BasicDataDAO& record, const Verdict& verdict);

}  // namespace grevik
