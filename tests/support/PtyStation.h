#pragma once

// A measuring station for the in-process tests: its folders, simulated
// gauges on pseudo-terminals that get their COM numbers through the data
// folder's port list, and the station file written as the operator sets it
// up. The process-wide COM map is emptied for the test and given back after
// it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/datamodule/TD.h"
#include "engine/device/Device.h"
#include "links/serial/ComPortMapFile.h"
#include "platform/serial/ComPortMap.h"
#include "sim/gaugesim/GaugeSimulator.h"
#include "tests/support/StationFolders.h"
#include "ui/app/DataModuleEngine.h"

namespace quorix::test {

class PtyStation : public StationFolders {
  public:
    PtyStation() {
        savedMap_ = ComPortMap::global().entries();
        ComPortMap::global().reset();
    }
    ~PtyStation() {
        ComPortMap::global().reset();
        for (const auto& [com, path] : savedMap_) ComPortMap::global().set(com, path);
    }
    PtyStation(const PtyStation&) = delete;
    PtyStation& operator=(const PtyStation&) = delete;

    // A simulated gauge of the catalogue's `profile` showing `value`, at
    // COM `com` of the port list.
    std::size_t addGauge(const std::string& profile, const std::string& value, int com = 1) {
        const std::size_t g = sim.addGauge(*GaugeProfile::byName(profile));
        sim.setValue(g, value);
        EXPECT_TRUE(WriteComPortEntry(dataDir(), com, sim.slavePath(g)));
        return g;
    }

    // The operator's set-up of the one serial gauge the station finds: its
    // cable, its name and what `adjust` changes, kept in the station file by
    // a first run of the data module.
    void saveStation(tDataModuleEnv env, const std::string& cable, const std::string& name,
                     const std::function<void(TD&, tDevice&)>& adjust = {}) {
        saveStation(std::move(env), [&](TD& d) {
            d.GetDevices(true, false, false, false, false, false, false);
            ASSERT_EQ(d.LstDevices.Count(), 1);
            tDevice& g = d.LstDevices.At(0);
            g.SetDescription(d.Catalogue(), d.Catalogue().FindIndex(itRS232, cable));
            g.DeviceDescription = cable;
            g.DeviceName = name;
            if (adjust) adjust(d, g);
        });
    }

    // Any set-up of the operator's (`setUp` finds and makes the gauges),
    // kept in the station file by a first run of the data module. Nothing is
    // saved after a fatal failure in `setUp`.
    static void saveStation(tDataModuleEnv env, const std::function<void(TD&)>& setUp) {
        DataModuleEngine first(std::move(env));
        TD& d = first.Data();
        ASSERT_NO_FATAL_FAILURE(setUp(d));
        ASSERT_TRUE(d.SaveQzcToIni(false));
    }

    GaugeSimulator sim;

  private:
    std::map<int, std::string> savedMap_;
};

}  // namespace quorix::test
