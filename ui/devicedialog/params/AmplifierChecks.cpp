#include "ui/devicedialog/params/AmplifierChecks.h"

#include "foundation/NumberText.h"

namespace quorix {

namespace {
long double N(const std::string& text) {
    bool ok = false;
    return MwStrToFloat(text, ok);
}
bool NoNumber(const std::string& text) {
    return !IsAmplifierNumber(text);
}
}  // namespace

AmplifierHalfMarks CheckAmplifierHalf(const rAmplifierHalf& h) {
    AmplifierHalfMarks m;
    m.Meister2P1 = m.Meister2P2 = N(h.Meister2P2) <= N(h.Meister2P1);
    m.Tol0 = m.Tol1 = N(h.Tol1) < N(h.Tol0);
    m.TolW0 = m.TolW1 = N(h.TolW1) < N(h.TolW0);
    if (N(h.TolW0) < N(h.Tol0)) m.TolW0 = true;
    if (N(h.TolW1) > N(h.Tol1)) m.TolW1 = true;
    // An edit without a number is red on its own, whatever its partner.
    m.Meister1P = NoNumber(h.Meister1P);
    m.Meister2P1 = m.Meister2P1 || NoNumber(h.Meister2P1);
    m.Meister2P2 = m.Meister2P2 || NoNumber(h.Meister2P2);
    m.Nenn = NoNumber(h.Nenn);
    m.Tol0 = m.Tol0 || NoNumber(h.Tol0);
    m.Tol1 = m.Tol1 || NoNumber(h.Tol1);
    m.TolW0 = m.TolW0 || NoNumber(h.TolW0);
    m.TolW1 = m.TolW1 || NoNumber(h.TolW1);
    return m;
}

bool AmplifierParamsOk(const rDeviceParamsK7305& params) {
    for (const auto& merkmal : params.Merkmal)
        for (const auto& half : merkmal)
            if (!CheckAmplifierHalf(half).Ok()) return false;
    return true;
}

}  // namespace quorix
