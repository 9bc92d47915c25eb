// Judges each closed beat against the ones before it: interval and rhythm, clipping,
// artefacts, amplitude and shape.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "BeatShape.h"

class BeatQuality {
public:
    static constexpr double IBI_MIN_S = 0.27;   // 220 a minute
    static constexpr double IBI_MAX_S = 2.0;    // 30 a minute
    static constexpr double IBI_SHARE = 0.3;    // off the running mean by more than 30 %
    static constexpr double IBI_LEAST_S = 0.3;  // and more than 300 ms
    static constexpr int IBI_RUNNING = 8;
    // A premature beat comes under this share of the median normal interval after the beat
    // before it, and a longer interval follows it.
    static constexpr double PREMATURE_SHARE = 0.8;
    // A pause: an interval this many median normal intervals long.
    static constexpr double PAUSE_SHARE = 1.8;
    static constexpr double AMPLITUDE_LOW = 0.3;
    static constexpr double AMPLITUDE_HIGH = 3.0;
    static constexpr int AMPLITUDE_RUNNING = 10;
    static constexpr double SHAPE_LEAST = 0.9;  // correlation with the running average beat
    static constexpr double GRID_S = 0.01;      // shapes are compared on this grid
    static constexpr double GRID_SPAN_S = 2.0;
    static constexpr double FLAT_TOP_S = 0.08;  // the top held this long is a clipped one
    static constexpr double FLAT_S = 0.08;      // any other level held this long: no pulse
    static constexpr double STEP_S = 0.012;     // a step: a jump this quick
    static constexpr double STEP_SHARE = 0.5;   // of more than this share of h1
    // A beat that ends this share of h1 above its foot, with a clipped or artefact beat after
    // it, was cut short by that artefact.
    static constexpr double CUT_SHORT_RISE = 0.25;

    // The beat's flags; its raw samples from onset to end (whole samples), its interval to the
    // next beat and the sample rate. Remembers what the next beats are judged against.
    //
    // Judging a beat can change the one before it: a premature beat explains the short
    // interval that led to it, and the first template accepts the beat that helped make it.
    // So whoever reports beats holds each one until the next is judged, then takes its final
    // flags from PreviousFlags().
    unsigned Judge(const BeatShape& shape, const std::vector<std::uint16_t>& raw, double dIbi,
                   double dRate);
    // The flags of the beat judged before the last one, as the last one leaves them, and
    // whether its interval runs from a normal beat to a normal beat.
    unsigned PreviousFlags() const { return m_nSettledFlags; }
    bool PreviousNn() const { return m_bPreviousNn; }
    // The next beat does not follow the last one (a gap, the end): the last one's flags are
    // final as they are and its interval is not a normal one. Returns its flags.
    unsigned Interrupt();

    // Normal-to-normal intervals, newest last (at most IBI_RUNNING).
    const std::deque<double>& Intervals() const { return m_intervals; }
    // The rhythm has been irregular throughout the last intervals (atrial fibrillation): an
    // early beat there is no premature beat.
    bool IsIrregularThroughout() const;

private:
    using Grid = std::vector<double>;
    struct Judged {
        bool bValid = false;
        unsigned nFlags = 0;
        unsigned nBeatFlags = 0;  // its flags but the interval's: is it a beat like the others
        double dIbi = 0;
        bool bWantedTemplate = false;      // flagged shape only because there was no template yet
        std::optional<double> dHeldToEnd;  // the level it ends on, held FLAT_S or longer
        double dEndRise = 0;  // how far its next foot stands above its own, in units of h1
        Grid grid;
    };
    static Grid ToGrid(const BeatShape& shape, double dRate);
    static double Correlation(const Grid& a, const Grid& b);
    unsigned ShapeFlag(const Grid& grid, bool bPlausible, bool& bWantedTemplate, bool& bFormed);
    unsigned IntervalFlag(double dIbi) const;
    std::optional<double> NormalInterval() const;
    void Learn(const Grid& grid);
    void Settle(const Judged& next);

    std::deque<double> m_intervals;
    std::deque<double> m_recent;      // more of them, for whether the rhythm is irregular
    std::deque<double> m_seen;        // intervals of the last beats like beats, any of them
    std::deque<double> m_amplitudes;  // h1 of recent beats that looked like beats
    Grid m_template;                  // the running average beat, in units of h1
    // Recent beats unlike the template but like each other: enough of them become the
    // template (the first ones of a run, or a pulse whose shape changed).
    std::deque<Grid> m_chain;
    Judged m_previous;  // the beat judged last, whose flags the next beat may still change
    unsigned m_nSettledFlags = 0;  // the beat before it, settled
    bool m_bPreviousNn = false;
};

// Beat artefacts of the sensor, not of the pulse: a level held flat for FLAT_S away from the
// top while the signal around it moves, or a step of more than STEP_SHARE of h1 that the beat
// never comes back from.
bool HoldsArtefact(const std::vector<std::uint16_t>& raw, double dH1, double dRate);

// Normal-to-normal intervals in order, irregular throughout (atrial fibrillation): at least
// IRREGULAR_LEAST of them, most successive ones differ by more than IRREGULAR_STEP of their
// mean, and the two before an interval foretell less than PREDICTED_MOST of its variance.
// Sinus rhythm, its premature beats taken out, changes by less from one beat to the next; and
// where breathing changes it by more, it does so smoothly, so that the intervals before foretell
// the next one (a sinusoid follows x[n] = 2 cos w x[n-1] - x[n-2]). Fibrillation's do not.
constexpr double IRREGULAR_STEP = 0.08;
constexpr double PREDICTED_MOST = 0.5;
constexpr std::size_t IRREGULAR_LEAST = 9;
constexpr std::size_t IRREGULAR_RUNNING = 16;  // intervals judged together
bool IrregularThroughout(const std::vector<double>& intervals);

// The same over a whole recording in constant memory: of its blocks of IRREGULAR_RUNNING
// normal-to-normal intervals in order (a last shorter one of IRREGULAR_LEAST or more counts
// too), most are irregular throughout.
class IrregularityAccumulator {
public:
    void Add(double dInterval);
    bool Result() const;

private:
    std::vector<double> m_block;
    int m_nBlocks = 0;
    int m_nIrregular = 0;
};
