/*
 * Runs any family row through one exchange. The table step functions look up the current step's
 * row by `AktParamsStep`, fill the set number into its words with `Fill`, and hand the answer to
 * the row's `Take` or build its write. `ParamsFamilyOf` picks the row for a device type and falls
 * back to `kNone`. The shared pieces, the first preset write and the unit from an answer, are what
 * several rows list in their tables.
 */
#include "engine/params/ParamsFamily.h"

#include "engine/device/Device.h"
#include "engine/params/ParamsFieldText.h"
#include "engine/valuetext/MwStrFormat.h"

namespace quorix {

namespace {

// Whether the '#' gets the set number; `None`, and any value the switch does not list, drop it.
bool MarksSet(tSetMark mark, tDeviceParamsType t) {
    switch (mark) {
        case tSetMark::Always:
            return true;
        case tSetMark::IfThreeSets:
            return HasThreeParamSets(t);
        case tSetMark::NotOnDN5300W:
            return t != adtDN5300W;
        case tSetMark::None:
            break;
    }
    return false;
}

// `word` with its '#' replaced by the set number or dropped.
std::string Fill(std::string_view word, tSetMark mark, const tParamsStepCtx& c) {
    std::string out;
    // Each '#' is replaced, not just the first: "TOL#?" with `Always` and `PresetTolIdx` 1 gives
    // "TOL2?", and with `None` it gives "TOL?".
    for (const char ch : word) {
        if (ch != '#')
            out += ch;
        else if (MarksSet(mark, c.T))
            out += c.I();
    }
    return out;
}

// A step past either end, a negative one included, has no row, so asking and taking do nothing
// there.
const tParamsReadStep* ReadStepAt(const tParamsFamily& f, int step) {
    if (step < 0 || static_cast<std::size_t>(step) >= f.Read.size()) return nullptr;
    return &f.Read[static_cast<std::size_t>(step)];
}

// A type without serial parameters: nothing is asked or written; a stray
// answer naming the unit still sets it.
constexpr tParamsReadStep kNoneRead[] = {{.Take = TakeUnitIfNamed}};

// Its one row has no `Ask` and no `Echo`, and its write table is empty, so a whole answer reaches
// `TakeUnitIfNamed` and every write step is none.
const tParamsFamily kNone{
    .Read = kNoneRead,
};

}  // namespace

const tParamsFamily& ParamsFamilyOf(tDeviceParamsType t) {
    // The two predicate families are tested first, so a type they claim is never matched by the
    // exact checks below.
    if (IsSimpleParamsFamily(t)) return SimpleParamsFamily();
    if (IsExtendedParamsFamily(t)) return ExtendedParamsFamily();
    if (t == adt730HKR) return Hkr730ParamsFamily();
    if (t == adtRivulan) return RoughnessParamsFamily();
    if (t == adtK7305) return AmplifierParamsFamily();
    return kNone;
}

std::optional<std::string> AskFromTable(const tParamsFamily& f, tParamsStepCtx& c) {
    // After a write only the changed steps are asked; the check runs against the current action.
    if (f.ChangedStepsOnly && !ParamsStepChanged(c.D, c.D.AktAction.load(), c.T, c.P(), c.Old()))
        return std::nullopt;
    const tParamsReadStep* row = ReadStepAt(f, c.D.AktParamsStep);
    if (row == nullptr) return std::nullopt;
    // `BeforeAsk` runs even on a row that asks nothing, and before the command is built, so it can
    // reset an item that the answer then rebuilds.
    if (row->BeforeAsk != nullptr) row->BeforeAsk(c.P());
    if (row->Ask == nullptr) return std::nullopt;
    return Fill(row->Ask, row->AskSet, c);
}

void TakeFromTable(const tParamsFamily& f, tParamsStepCtx& c, std::string_view part) {
    const tParamsReadStep* row = ReadStepAt(f, c.D.AktParamsStep);
    if (row == nullptr || row->Take == nullptr) return;
    std::string_view text = part;
    // The echo may stand anywhere in the part, and the item is what follows it, passed through
    // `TrimMwStr`: "TOL 0.1 0.2" with echo "TOL " gives "0.1 0.2".
    if (row->Echo != nullptr) {
        const std::string echo = Fill(row->Echo, row->EchoSet, c);
        const std::size_t at = part.find(echo);
        // Without the echo, a family that marks it optional gets the whole, untrimmed part; any
        // other family drops the answer.
        if (at != std::string_view::npos)
            text = TrimMwStr(part.substr(at + echo.size()));
        else if (!f.EchoOptional)
            return;
    }
    row->Take(c, text);
}

std::optional<tParamsWrite> WriteFromTable(const tParamsFamily& f, tParamsStepCtx& c) {
    const int step = c.D.AktParamsStep;
    // A step beyond the write table writes nothing, so the table may be shorter than the steps the
    // walk counts.
    if (step < 0 || static_cast<std::size_t>(step) >= f.Write.size()) return std::nullopt;
    const tWriteStep write = f.Write[static_cast<std::size_t>(step)];
    if (write == nullptr) return std::nullopt;
    // The changed check is made as for a parameter write, whatever the current action.
    if (f.ChangedStepsOnly && !ParamsStepChanged(c.D, daSetDeviceParams, c.T, c.P(), c.Old()))
        return std::nullopt;
    return write(c);
}

// The end of a walk comes from the type's parameter count, not from the length of the row's table.
bool StepsLeft(tParamsStepCtx& c) {
    return c.D.AktParamsStep < ParamsCnt(c.T);
}

void NextStepOnly(tParamsStepCtx& c) {
    ++c.D.AktParamsStep;
}

void NextStepBySets(tParamsStepCtx& c) {
    NextParamsStep(c.D, c.T, c.P());
}

tWriteAnswered AnswerCarriesWord(tParamsStepCtx& c, std::string_view word) {
    // An empty word never ends the wait, and this default never reports `Done`.
    if (word.empty() || !HasParamText(c.D.AktAntwort, word)) return tWriteAnswered::Wait;
    return tWriteAnswered::NextStep;
}

std::optional<tParamsWrite> WriteFirstPreset(tParamsStepCtx& c) {
    const rPresetTol& s0 = c.P().PresetTol[0];
    // An unchanged preset, or one that is no number (`V` logs it), sends nothing.
    if (SameParamNumber(s0.Preset, c.Old().PresetTol[0].Preset)) return std::nullopt;
    const auto v = c.V(s0.Preset, s0.Format);
    if (!v) return std::nullopt;
    return tParamsWrite{"PRE " + *v, "PRE"};
}

void TakeUnit(tParamsStepCtx& c, std::string_view text) {
    // The test is a substring search, so any answer containing "IN" counts as inch.
    const tValUnit unit = HasParamText(text, "IN") ? vuInch : vuMm;
    c.D.ValueFormat.Update([&](tValueFormat& f) { f.ValUnit = unit; });
}

void TakeUnitIfNamed(tParamsStepCtx& c, std::string_view text) {
    // An answer that names neither unit leaves the unit as it was.
    if (HasParamText(text, "MM") || HasParamText(text, "IN")) TakeUnit(c, text);
}

}  // namespace quorix
