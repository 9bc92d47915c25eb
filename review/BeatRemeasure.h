// A corrected beat measured again from the take's samples: by the core where its foot or end
// moved, and its parameters following a point the reviewer placed by hand.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "BeatEdits.h"
#include "BeatShape.h"

struct ReviewTake;

// The beat between its dOnset and dEnd as the analysis measures one: points, parameters, its
// interval, sample indices and pressure. Its flags and number stay.
void RemeasureBeat(const ReviewTake& take, PulseBeat& beat);

// The beat's heights and times with the given points (seconds) put where the reviewer put them,
// each height read off the beat above its baseline as the core measured it.
void FollowPoints(const ReviewTake& take, PulseBeat& beat,
                  const std::array<std::optional<double>, POINT_COUNT>& moved);

// The core's measure of the beat's samples; empty above for a beat too short to measure.
// nFirst: the sample index above[0] stands at.
BeatShape ShapeOf(const ReviewTake& take, double dOnsetIndex, double dEndIndex, long& nFirst);

// The median interval of the beats, for a beat added after the last one.
double TypicalInterval(const std::vector<ReviewedBeat>& beats);
