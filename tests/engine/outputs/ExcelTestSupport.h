#pragma once

// A small station for the spreadsheet output: gauges in a list, the output's
// host, a recording poster, a fake clock, and template and workbook files in
// a temporary folder.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/Device.h"
#include "engine/device/DeviceSet.h"
#include "engine/outputs/ExcelOutput.h"
#include "foundation/FakeClock.h"
#include "foundation/RecordingPoster.h"
#include "foundation/WindowMessages.h"
#include "tests/engine/device/DeviceTestSupport.h"

namespace quorix::test {

class DeviceList final : public tDeviceSet {
  public:
    int Count() const override { return static_cast<int>(devices.size()); }
    tDevice& At(int index) override { return *devices.at(static_cast<std::size_t>(index)); }
    std::vector<std::unique_ptr<tDevice>> devices;
};

class ExcelHost final : public tExcelOutputHost {
  public:
    tExcelSettings ExcelSettings() const override { return settings; }
    bool QuorixHasFocus() const override { return hasFocus; }
    void SetGeneralErrorTxt(std::string text) override { generalError = std::move(text); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    tExcelSettings settings;
    bool hasFocus = false;
    std::string generalError;
    std::vector<std::string> messages;
};

// A temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix-excel-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The folder with a trailing "/", as the settings keep folders.
    std::string folder() const { return path_.string() + "/"; }
    std::filesystem::path touch(const std::string& name) const {
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        return file;
    }

  private:
    std::filesystem::path path_;
};

// A gauge with a spreadsheet target: values down column `column` from row
// `firstRow` to `lastRow` of sheet "Tabelle1", ending there.
inline std::unique_ptr<tDevice> MakeExcelGauge(FakeDeviceContext& ctx, FakeLink& link, int index,
                                               const std::string& templateFile, int column = 2,
                                               int firstRow = 5, int lastRow = 7) {
    auto d = std::make_unique<tDevice>(itFTD2USB, tLinkRef{&link, {}}, index, index, ctx);
    d->SetDescription(Catalogue(), DescrIndex(itFTD2USB, "YJ-W3"));
    d->MwZielAppl = zaExcel;
    d->MwXlsZielVorlageSlct = true;
    d->MwXlsZielVorlage = templateFile;
    d->MwXlsZielColRowSlct = true;
    d->MwXlsZielZusatzColRowSlct = false;
    d->MwXlsZielCycleCnt = 1;
    d->MwXlsZielCycle[0] = rMwXlsZielCycle{"Tabelle1", column, firstRow, lastRow, column, zsEnd};
    d->MwXlsZielActCycle = 0;
    d->MwXlsZielActColRow = column;
    d->MwXlsZielActRowCol = firstRow;
    return d;
}

}  // namespace quorix::test
