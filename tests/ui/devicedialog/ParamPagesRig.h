#pragma once

// The device-parameter pages with real widgets offscreen against simulated
// parameter-aware gauges. The device's real work cycle runs inside the
// host's waits, and every WM_DEVICEPARAMS it posts is handed to the host as
// the main window forwards it while the dialog is open.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/MainLoop.h"
#include "tests/engine/params/ParamsRig.h"
#include "ui/devicedialog/params/ParamPages.h"

namespace quorix::test {

// The main loop as the host's waits see it: each step runs one pass of the
// device's work cycle, moves the fake clock on, delivers the parameter
// results and lets Qt handle its events. Bounded on the fake clock.
class RigLoop final : public MainLoop {
  public:
    std::function<void()> Step;
    explicit RigLoop(FakeClock& clock) : clock_(clock) {}
    void post(Task task) override { tasks_.push_back(std::move(task)); }
    // At least one step: a pump of no time still handles what is queued.
    void pumpFor(std::chrono::milliseconds duration) override {
        const std::uint64_t end = clock_.nowMs() + static_cast<std::uint64_t>(duration.count());
        do {
            OneStep();
        } while (clock_.nowMs() < end);
    }
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) override {
        const std::uint64_t start = clock_.nowMs();
        while (!done()) {
            if (clock_.nowMs() - start > static_cast<std::uint64_t>(bound.count())) return done();
            OneStep();
        }
        return true;
    }
    TimerId startTimer(std::chrono::milliseconds, Task) override { return 0; }
    void stopTimer(TimerId) override {}

  private:
    void OneStep() {
        while (!tasks_.empty()) {
            Task t = std::move(tasks_.front());
            tasks_.pop_front();
            t();
        }
        if (Step) Step();
        QApplication::processEvents();
    }
    FakeClock& clock_;
    std::deque<Task> tasks_;
};

// The page host as the dialog sets it up, with recording stand-ins for the
// operator's message boxes and the dialog's tabs, over a device and the
// parameter images of a rig.
class PagesHarness {
  public:
    // `step` runs one step of the waits: the worker's pass or a moment of
    // real time, and the clock on.
    PagesHarness(tDeviceParamsStore& store, RecordingPoster& poster, FakeClock& clock,
                 std::function<void()> step)
        : poster_(poster), loop(clock) {
        loop.Step = [this, step = std::move(step)] {
            step();
            Deliver();
        };
        ParamPagesEnv e;
        e.Store = &store;
        e.Loop = &loop;
        e.SetTabVisible = [this](ParamTab t, bool v) { visible[t] = v; };
        e.ActiveParamTab = [this] { return active; };
        e.ActivateTab = [this](ParamTab t) { active = t; };
        e.BtnRefreshAdvanced = &refresh;
        e.BtnSendAdvanced = &send;
        e.GetData = [this] { ++getDataCalls; };
        e.ShowMsgDlg = [this](const std::string& m) { messages.push_back(m); };
        e.ShowWait = [this](const std::string&) { ++waits; };
        e.RemoveInfo = [this] { waits = std::max(0, waits - 1); };
        e.RemoveAllInfo = [this] { waits = 0; };
        e.ShowInfoSheet = [this](int s) { sheets.push_back(s); };
        env_ = std::move(e);
    }
    ~PagesHarness() { pages.reset(); }

    // The host's texts in the operator's language (none: the source texts
    // without their mark); taken by the next Open.
    void SetTranslator(const tTranslator* translator) { env_.Translator = translator; }
    // Runs when Open has made the pages, before they are filled: where the
    // dialog translates its form.
    std::function<void(ParamPages&)> Made;

    // Opens the pages for `device`, as the dialog does when it shows and the
    // operator chooses the parameter tab; returns once the first result has
    // been handled (or the bound).
    bool Open(tDevice& device) {
        // Each opening of the dialog makes its pages anew.
        pages.reset();
        pages = std::make_unique<ParamPages>(env_);
        if (Made) Made(*pages);
        device_ = &device;
        delivered = poster_.messagesOf(WM_DEVICEPARAMS).size();
        ctx.Device = &device;
        ctx.DeviceIndex = 0;
        pages->InitData(ctx);
        const auto tab = TabOfParamsType(device.DeviceParamsType());
        if (!tab) return false;
        page = pages->Page(*tab);
        page->resize(680, 400);
        page->show();
        active = *tab;
        const std::size_t before = delivered;
        pages->PageCtrlChange();
        return WaitResults(before + 1);
    }

    // Runs until `n` results have been handed over in all.
    bool WaitResults(std::size_t n) {
        return loop.pumpUntil([&] { return delivered >= n && device_->AktAction.load() == daNone; },
                              std::chrono::milliseconds(20000));
    }

    void Deliver() {
        const auto results = poster_.messagesOf(WM_DEVICEPARAMS);
        while (delivered < results.size()) {
            const WindowMessage m = results[delivered++];
            pages->RefreshDeviceParams(ctx, m.lParam, m.wParam);
        }
    }

    // Types `text` into `edit` as the operator does: all of it replaced.
    static void Type(QLineEdit& edit, const QString& text) {
        edit.setFocus();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, text);
    }

    template <typename T>
    T* Find(const char* name) const {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

  private:
    ParamPagesEnv env_;
    RecordingPoster& poster_;
    tDevice* device_ = nullptr;

  public:
    RigLoop loop;
    QPushButton refresh{"~Refresh"};
    QPushButton send{"~Senden"};
    EditDeviceContext ctx;
    std::unique_ptr<ParamPages> pages;
    ParamPage* page = nullptr;
    std::map<ParamTab, bool> visible;
    std::optional<ParamTab> active;
    int getDataCalls = 0;
    int waits = 0;
    std::vector<std::string> messages;
    std::vector<int> sheets;
    std::size_t delivered = 0;
};

// A gauge on a simulated cable whose work cycle runs pass by pass inside
// the waits, on the fake clock.
class ParamPagesRig : public ParamsRig, public PagesHarness {
  protected:
    ParamPagesRig()
        : PagesHarness(store, poster, context.clock, [this] {
              DeviceThreadExecute(*device, 0, env);
              context.clock.advance(10);
          }) {}
    bool Open() { return PagesHarness::Open(*device); }

    // Presses "~Senden"; every write command the gauge received for it, its
    // reads (the commands with "?") left out.
    std::vector<std::string> SendWrites() {
        Sent();
        QTest::mouseClick(&send, Qt::LeftButton);
        std::vector<std::string> writes;
        for (const std::string& cmd : Sent())
            if (cmd.find('?') == std::string::npos) writes.push_back(cmd);
        return writes;
    }
};

}  // namespace quorix::test
