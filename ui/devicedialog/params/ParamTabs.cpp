/*
 * Maps each parameter tab to its tab-sheet object name, a gauge's parameter family to the tab that
 * shows it and to the page that refreshes for it, and each tab to its reading rules. Several
 * families share one page: adtOthers and adt27HKRi both use Erweitert, while adtDN5300W,
 * adt3485Touch and adt861HKR use DN5300W.
 */
#include "ui/devicedialog/params/ParamTabs.h"

namespace quorix {

std::string_view TabSheetName(ParamTab tab) {
    switch (tab) {
        case ParamTab::Erweitert:
            return "TShtErweitert";
        case ParamTab::Erweitert57HKR:
            return "TShtErweitert57HKR";
        case ParamTab::Rivulan:
            return "TShtErweitertRivulan";
        case ParamTab::K7305:
            return "TShtErweitertK7305";
        case ParamTab::DN5300W:
            return "TShtErweitertDN5300W";
        case ParamTab::Erweitert61HKR:
            return "TShtErweitert61HKR";
        case ParamTab::Erweitert730HKR:
            return "TShtErweitert730HKR";
        case ParamTab::NotSupported:
            return "TShtErweitertNotSupported";
    }
    // This is reached only with a value outside the enumerators, which gets an empty name.
    return {};
}

std::optional<ParamTab> TabOfParamsType(tDeviceParamsType type) {
    switch (type) {
        // adtNone shows no tab, yet RefreshPageOf still refreshes the generic page for it.
        case adtNone:
            return std::nullopt;
        case adtOldFirmware:
            // Old firmware gets the text-only page, on which ParamButtonsOn shows no Refresh or
            // Send button.
            return ParamTab::NotSupported;
        case adtOthers:
        case adt27HKRi:
            return ParamTab::Erweitert;
        case adt57HKR:
            return ParamTab::Erweitert57HKR;
        case adtRivulan:
            return ParamTab::Rivulan;
        case adtK7305:
            return ParamTab::K7305;
        case adtDN5300W:
        case adt3485Touch:
        case adt861HKR:
            return ParamTab::DN5300W;
        case adt61HKR:
            return ParamTab::Erweitert61HKR;
        case adt730HKR:
            return ParamTab::Erweitert730HKR;
    }
    return std::nullopt;
}

std::optional<ParamTab> RefreshPageOf(tDeviceParamsType type) {
    // These two families are decided before the lookup because their answers differ from it:
    // TabOfParamsType gives adtNone no tab and adtOldFirmware the NotSupported page.
    if (type == adtNone) return ParamTab::Erweitert;
    if (type == adtOldFirmware) return std::nullopt;
    return TabOfParamsType(type);
}

const ParamPageRules& RulesOf(ParamTab tab) {
    // The generic page (a 27HKRi hides three of its boxes) and the dial
    // page (a family hides the boxes it has no function for) keep the bits
    // of hidden boxes as the gauge reported them: a send changes only what
    // the operator changed.
    static const ParamPageRules generic{.SperrReset = ""};
    // Only the 57HKR and 730HKR pages reset SperrBytes before reading their lock boxes, to "000"
    // and "0"; every other page keeps the reported bits.
    static const ParamPageRules hkr57{.SperrReset = "000"};
    static const ParamPageRules rivulan{.SperrReset = ""};
    static const ParamPageRules k7305{.SperrReset = ""};
    static const ParamPageRules dn5300w{.SperrReset = ""};
    // Only the 61HKR page skips refilling after a write confirmed over the radio link (result 2);
    // every other rule set keeps the default true.
    static const ParamPageRules hkr61{.SperrReset = "", .RefillsOnRadioWrite = false};
    static const ParamPageRules hkr730{.SperrReset = "0"};
    static const ParamPageRules none{.SperrReset = ""};
    switch (tab) {
        case ParamTab::Erweitert:
            return generic;
        case ParamTab::Erweitert57HKR:
            return hkr57;
        case ParamTab::Rivulan:
            return rivulan;
        case ParamTab::K7305:
            return k7305;
        case ParamTab::DN5300W:
            return dn5300w;
        case ParamTab::Erweitert61HKR:
            return hkr61;
        case ParamTab::Erweitert730HKR:
            return hkr730;
        case ParamTab::NotSupported:
            return none;
    }
    return none;
}

}  // namespace quorix
