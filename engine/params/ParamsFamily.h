#pragma once

// The serial parameter protocols as rows of data: every gauge family is one
// `tParamsFamily`, holding per step the command a read sends and how its
// answer is taken, per step the command a write sends, and the few ways the
// families differ as flags and small functions. The exchange runs any row
// the same way; a new family is a new row, not a branch in the flow.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/catalogue/DeviceVocabulary.h"
#include "engine/params/ParamsStepContext.h"

namespace quorix {

// Where the set number ("1" to "3") goes into a command or an answer word:
// the '#' of the word is replaced by it or dropped.
enum class tSetMark : std::uint8_t {
    None,         // the word has no '#'
    Always,       // the set number on every gauge of the family
    IfThreeSets,  // only on the gauges with three sets
    NotOnDN5300W  // on every gauge but the DN5300W
};

using tTakeAnswer = void (*)(tParamsStepCtx&, std::string_view text);

// One step of a read.
struct tParamsReadStep {
    // The command ("TOL#?"); none: the step asks nothing.
    const char* Ask = nullptr;
    tSetMark AskSet = tSetMark::None;
    // The answer's item follows this word; none: the whole answer is the item.
    const char* Echo = nullptr;
    tSetMark EchoSet = tSetMark::None;
    // Stores the item into the image; none: the step's answer is not kept.
    tTakeAnswer Take = nullptr;
    // Runs before the command goes out.
    void (*BeforeAsk)(rDeviceParams&) = nullptr;
    // What the item becomes when the gauge refuses the step.
    void (*Refused)(rDeviceParams&) = nullptr;
};

// A write command and the word its answer carries.
struct tParamsWrite {
    std::string Command;
    std::string Word;
};
using tWriteStep = std::optional<tParamsWrite> (*)(tParamsStepCtx&);

// What an answer to a write means for the walk.
enum class tWriteAnswered : std::uint8_t { Wait, NextStep, Done };

struct tParamsFamily;

// The table-driven step functions most rows use (a row's defaults).
std::optional<std::string> AskFromTable(const tParamsFamily& f, tParamsStepCtx& c);
void TakeFromTable(const tParamsFamily& f, tParamsStepCtx& c, std::string_view part);
std::optional<tParamsWrite> WriteFromTable(const tParamsFamily& f, tParamsStepCtx& c);
bool StepsLeft(tParamsStepCtx& c);
void NextStepOnly(tParamsStepCtx& c);
void NextStepBySets(tParamsStepCtx& c);
// Each step's answer carries the word of the command that step sent.
tWriteAnswered AnswerCarriesWord(tParamsStepCtx& c, std::string_view word);

struct tParamsFamily {
    std::span<const tParamsReadStep> Read{};
    // step → the command of a write; none: the step writes nothing.
    std::span<const tWriteStep> Write{};
    // Reads after a write and writes exchange only the steps whose items
    // differ from the state last read.
    bool ChangedStepsOnly = false;
    // The answer is taken even when it lacks the step's word.
    bool EchoOptional = false;
    // The family answers over the Bluetooth serial port too.
    bool ReadsOverBluetooth = false;
    // Every read starts from an empty image, not only the full one.
    bool ClearsEveryRead = false;
    // The read commands go out in one write instead of byte by byte.
    bool WholeReads = false;
    // A refused read step ends the read; otherwise it ends by its time-out.
    bool RefusalEndsRead = false;

    // The step functions; by default they run the row's tables.
    // The read command of the current step; none: nothing to ask.
    std::optional<std::string> (*Ask)(const tParamsFamily&, tParamsStepCtx&) = AskFromTable;
    // Takes one answer part of the current read step.
    void (*Take)(const tParamsFamily&, tParamsStepCtx&, std::string_view part) = TakeFromTable;
    // Whether the write has items left, the current one's command, the
    // walk's next item.
    bool (*WriteLeft)(tParamsStepCtx&) = StepsLeft;
    std::optional<tParamsWrite> (*WriteCommand)(const tParamsFamily&, tParamsStepCtx&) = WriteFromTable;
    void (*NextWriteStep)(tParamsStepCtx&) = NextStepOnly;
    tWriteAnswered (*WriteAnswered)(tParamsStepCtx&, std::string_view word) = AnswerCarriesWord;
    // In demonstration mode the family may answer the current step itself
    // (queues the answer and returns true).
    bool (*AnswersItself)(tParamsStepCtx&) = nullptr;
};

// The row of the family `t` belongs to; a type without serial parameters
// gets a row that asks and writes nothing.
const tParamsFamily& ParamsFamilyOf(tDeviceParamsType t);

// The rows.
const tParamsFamily& SimpleParamsFamily();
const tParamsFamily& ExtendedParamsFamily();
const tParamsFamily& Hkr730ParamsFamily();
const tParamsFamily& RoughnessParamsFamily();
const tParamsFamily& AmplifierParamsFamily();

// ---- What the rows share --------------------------------------------------

// The first set's preset without set number ("PRE 1.000"), when it changed.
std::optional<tParamsWrite> WriteFirstPreset(tParamsStepCtx& c);

// The gauge's unit, from an answer naming "MM" or "IN".
void TakeUnitIfNamed(tParamsStepCtx& c, std::string_view text);
// The gauge's unit: inch when the answer names "IN", else mm.
void TakeUnit(tParamsStepCtx& c, std::string_view text);

}  // namespace quorix
