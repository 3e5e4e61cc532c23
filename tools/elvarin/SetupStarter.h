#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorix::elvarin {

// Starts the setup program with administrator rights and does not wait for
// it. Returns the system's error text when it could not be started.
class SetupStarter {
  public:
    virtual ~SetupStarter() = default;
    virtual std::optional<std::string> Start(const std::string& program,
                                             const std::vector<std::string>& args) = 0;
};

// The real starter: runs `elevation` (pkexec) with the program and its
// arguments as separate arguments, never through a shell. An empty
// `elevation` starts the program itself, as the current user.
class SpawnSetupStarter final : public SetupStarter {
  public:
    explicit SpawnSetupStarter(std::vector<std::string> elevation) : elevation_(std::move(elevation)) {}
    std::optional<std::string> Start(const std::string& program,
                                     const std::vector<std::string>& args) override;

  private:
    std::vector<std::string> elevation_;
};

// pkexec at its fixed place, so no search path chooses what runs elevated.
inline constexpr const char* kPkexec = "/usr/bin/pkexec";

}  // namespace quorix::elvarin
