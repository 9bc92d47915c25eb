// One take under review: the analysis's result, the corrections made to it and those saved
// before, undo and redo, the figures over the corrected beats, and saving beside the recording.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BeatEdits.h"
#include "PulseAnalyzer.h"
#include "ReviewTake.h"

struct TakeFigures {
    RhythmSummary rhythm;
    ParamStats params;
    PressureCurve pressure;
    // A guided take's parameters at each level it was pressed at, in the order first met.
    std::vector<std::pair<std::string, ParamStats>> levels;
};

class ReviewSession {
public:
    // The take must hold its beats (OpenTake, or ReadTakeSamples and the rest).
    explicit ReviewSession(std::shared_ptr<ReviewTake> take);

    // The corrections saved beside the recording before, applied. False with one line: a file
    // of a later version, or one that cannot be read; nothing is then saved over it.
    bool LoadSaved(std::string& strError);

    const ReviewTake& Take() const { return *m_take; }
    const std::vector<ReviewedBeat>& Beats() const { return m_beats; }
    const std::vector<BeatEdit>& Edits() const { return m_edits; }
    // Edits that no longer find their beat (the beats file was made again since).
    int Unmatched() const { return m_nUnmatched; }

    // A change by the system user, now. The edit's time and user are filled in.
    void Apply(BeatEdit edit);
    // Back to the last save: a saved change stays in the files and is taken back by another
    // change (a rejection by a restore), never by making the files shorter.
    bool CanUndo() const { return m_edits.size() > m_nSaved; }
    bool CanRedo() const { return !m_redo.empty(); }
    void Undo();
    void Redo();
    // Corrections not yet saved.
    bool IsModified() const { return m_edits.size() != m_nSaved; }

    // Both files, whole or not at all. False with one line; the files already there stay.
    bool Save(std::string& strError);
    // The take's figures over the counted beats, as the analysis would give them.
    TakeFigures Figures() const;

    // Who the edits are by; the system user unless a test says otherwise.
    void SetUser(std::string strUser) { m_strUser = std::move(strUser); }

private:
    void Recompute();

    std::shared_ptr<ReviewTake> m_take;
    std::vector<BeatEdit> m_edits;
    std::vector<BeatEdit> m_redo;
    std::vector<ReviewedBeat> m_beats;
    int m_nUnmatched = 0;
    std::size_t m_nSaved = 0;  // edits in the files, read from them or saved since
    bool m_bLocked = false;  // a later version's files are beside the take
    std::string m_strUser;
};

// The counted beats above their baselines, averaged as the analysis averages its recent ones;
// empty with none counted. Measures every counted beat again: for a comparison, not a frame.
std::optional<AverageBeat> AverageOfCounted(const ReviewSession& session);
