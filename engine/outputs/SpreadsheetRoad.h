#pragma once

// The one road of the work that may wait for the spreadsheet: a value, a
// skipped value, a step back, a workbook opened by a barcode. The spreadsheet
// output enters it at each of its public calls. While a call waits for the
// application the program's main loop goes on, so a second value, a skip
// key or a step back can reach the output in the middle of the first one;
// such work must not mix into the work in progress (its settings, its
// objects, its walk). It waits instead, in the order it came, and runs once
// the road is free.
//
// The windows put the road beside their wait gate, so that what waits here
// and the actions put off meanwhile leave through one queue. Main thread
// only.

#include <functional>
#include <vector>

namespace quorix {

class tSpreadsheetRoad {
  public:
    virtual ~tSpreadsheetRoad() = default;

    // Work on the road runs further down this stack.
    virtual bool Taken() const = 0;
    // Runs `work` once the road is free, after everything queued before it
    // (at once when the road is free now).
    virtual void After(std::function<void()> work) = 0;

    // Holds the road for the scope of one call.
    class Scope {
      public:
        explicit Scope(tSpreadsheetRoad& road) : road_(road) { road_.Enter(); }
        ~Scope() { road_.Leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        tSpreadsheetRoad& road_;
    };

  protected:
    virtual void Enter() = 0;
    virtual void Leave() = 0;
};

// The road without windows (command-line modes, engine tests): what reaches
// it while taken runs in order as soon as the outermost call has left.
class tPlainSpreadsheetRoad final : public tSpreadsheetRoad {
  public:
    bool Taken() const override { return depth_ > 0; }
    void After(std::function<void()> work) override;

  protected:
    void Enter() override { ++depth_; }
    void Leave() override;

  private:
    int depth_ = 0;
    std::vector<std::function<void()>> queued_;
};

}  // namespace quorix
