#pragma once

#include <string>
#include <string_view>

#include "engine/box/BoxHost.h"

namespace quorix {

class TD;

// What the emulated boxes need of the data module: the gauges of a box
// channel are requested, the COM port table says which numbers are present
// in hardware, the COM database text is kept in the data folder. Main thread
// only.
class tDataModuleBoxHost final : public BoxHost {
  public:
    explicit tDataModuleBoxHost(TD& d) : d_(d) {}
    void BoxAnforderung(int boxIndex, int channel) override;
    std::string ExeVersionStr() const override;
    bool ComPortPlugged(int port) const override;
    std::string ComDBStr() const override;
    void SetComDBStr(const std::string& text) override;
    bool RegisterComDB(const std::string& text, std::string& error) override;
    std::string Translate(std::string_view sourceText) const override;
    void ShowInfo(const std::string& text1, const std::string& text2) override;
    void CloseInfo() override {}
    void ShowMessage(const std::string& text) override;

  private:
    TD& d_;
};

}  // namespace quorix
